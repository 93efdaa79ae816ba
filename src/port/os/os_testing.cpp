/*
 * Takes the OS emulation down in a fixed order: the clock and the task submitters are released
 * first, then the threads are ended and joined, and only after that is the state they shared
 * cleared, since a thread still running could write to it again.
 */
#include "port/os/os_testing.h"

#include "liblumo/libhexos/os_mesg.h"
#include "port/os/host_threads.h"
#include "port/os/os_clock.h"
#include "port/os/os_core.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/os_tasks.h"
#include "port/os/pi_bus.h"
#include "port/os/port_os.h"
#include "port/os/rom_image.h"
#include "port/os/save_devices.h"
#include "port/os/sram_codec.h"
#include "port/os/stop_frame.h"
#include "port/os/stubs.h"
#include "port/pacing/pacing.h"
#include "port/time/steady_clock.h"
#include "port/userfiles/protected_save.h"

#include <cstring>

namespace Port::Os {

void ResetForTesting() {
    Port::StopDevices();
    ResetDevicesForTesting(); // answers waiting controller requests
    ResetThreadsForTesting(); // shuts the threads down and waits for every host thread
    {
        std::lock_guard lock(TheCore().lock);
        std::memset(__osEventStateTab, 0, sizeof __osEventStateTab);
    }
    ResetClockForTesting();
    ResetTasksForTesting();
    ResetPadsForTesting();
    // Runs a second time on purpose: the first call had to free threads still waiting for an
    // answer, while this one clears whatever they may have changed before they ended.
    ResetDevicesForTesting();
    ResetPiBusForTesting();
    ResetSaveDevicesForTesting();
    Port::ResetRomForTesting();
    Port::SetSramCodec(SramCodec{});
    Port::SetKiv9Decompressor(nullptr);
    Port::ResetTraceLoggersForTesting();
    Port::ResetProtectedSavesForTesting();
    Port::SetStopFrame(0);
    Port::Pacing::Reset();
    Port::Time::Reset();
    Port::SetOsHooks(OsHooks{});
}

} // namespace Port::Os
