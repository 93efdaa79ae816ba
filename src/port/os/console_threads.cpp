/*
 * Ends the console side in a fixed order; the records are forgotten only after every host thread
 * has ended.
 */
#include "port/os/console_threads.h"

#include "port/os/host_threads.h"
#include "port/os/os_core.h"
#include "port/os/os_devices.h"
#include "port/os/port_os.h"

namespace Port::Os {

void EndConsoleThreads() {
    Port::StopDevices();
    port_ShutdownThreads();
    Devices::RefuseControllerRequests();
    WaitForHostThreads();
    ForgetThreads();
}

} // namespace Port::Os
