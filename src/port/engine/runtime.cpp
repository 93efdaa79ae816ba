/*
 * Builds the ordered list of shutdowns that takes the port's modules apart. ComposeRuntime
 * registers a reset function for each entry, from the clock up to the main loop, and
 * ComposeConsoleThreads puts the threads' end on top. Nothing is reset while the list is filled:
 * the functions run when ModuleTeardown::RunInReverse walks it backwards, so an entry's position
 * decides which modules are still intact during its reset. ResetRuntime does all of this in one
 * call, on a list of its own.
 */
#include "port/engine/runtime.h"

#include "port/app/game_hooks.h"
#include "port/app/host_routines.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"
#include "port/audio/sound_settings.h"
#include "port/capture/cpu_frames.h"
#include "port/capture/frame_captures.h"
#include "port/capture/list_check.h"
#include "port/capture/window_actions.h"
#include "port/devices/pi_bus.h"
#include "port/devices/rom_image.h"
#include "port/devices/save_devices.h"
#include "port/devices/sram_codec.h"
#include "port/engine/display_settings.h"
#include "port/engine/main_loop.h"
#include "port/engine/shader_warmup.h"
#include "port/gfx/gfx_services.h"
#include "port/handheld/tobik_apu.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/handheld/tobik_core.h"
#include "port/harness/xcheck_hooks.h"
#include "port/input/input_stage.h"
#include "port/input/touch_controls.h"
#include "port/interp/interp_driver.h"
#include "port/interp/interp_record.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"
#include "port/os/console_threads.h"
#include "port/os/jpeg_task.h"
#include "port/os/os_clock.h"
#include "port/os/os_controller_bits.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/os_tasks.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"
#include "port/os/stop_frame.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"
#include "port/text/text3d.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"
#include "port/userfiles/protected_save.h"
#include "port/userfiles/save_failure.h"

namespace Port {

// A module that another one uses while it resets must be added before that other one. The clock
// comes first here and so is reset last, after everything that may still read the time. Moving a
// line changes the teardown order even though nothing fails at composition.
void ComposeRuntime(ModuleTeardown& teardown) {
    teardown.Add("steady clock", &Time::Reset);
    teardown.Add("pacing", &Pacing::Reset);
    // The one line here that takes effect at composition and not at teardown: pacing receives the
    // counter as a function pointer, so it needs no include of the clock's module.
    Pacing::SetRetraceCounter(&Port_ViTick);
    teardown.Add("protected saves", &ProtectedSaves::Reset);
    teardown.Add("save-failure mailbox", &SaveFailures::Reset);
    teardown.Add("sound settings", &ResetSoundSettings);
    // Reset after the handheld core and the outputs; the console threads that fill and drain its queue end first.
    teardown.Add("handheld sound unit", &TobikApu::Reset);
    // The composition ends the outputs while the window stands; a run composed without it ends them here.
    teardown.Add("audio output", [] {
        // Inside one entry the calls run in written order, not reversed: the handheld output ends
        // before the general one.
        TobikAudioOut::Shutdown();
        AudioOut::Shutdown();
    });

    // Modules without a reset function of their own are put back by setting a default-constructed
    // or null value through their ordinary setter. These lambdas capture nothing, so they stay
    // valid however long the list is kept.
    teardown.Add("OS hooks", [] { SetOsHooks(OsHooks{}); });
    teardown.Add("stop frame", [] { SetStopFrame(0); });
    teardown.Add("trace loggers", &TraceLoggers::Reset);
    teardown.Add("SDK stubs", [] { SetKiv9Decompressor(nullptr); });
    teardown.Add("console SDK globals", &SdkGlobals::Reset);
    teardown.Add("controller bits", &Os::ControllerBits::Reset);
    teardown.Add("ROM image", &RomImage::Reset);
    teardown.Add("SRAM byte order", [] { SetSramCodec(SramCodec{}); });
    teardown.Add("flash", &Os::Flash::Reset);
    teardown.Add("SRAM", &Os::Sram::Reset);
    teardown.Add("peripheral bus", &Os::PiBus::Reset);
    teardown.Add("pads", &Os::Pads::Reset);
    teardown.Add("input recording, replay and planner", &Input::Reset);
    teardown.Add("video interface and controllers", &Os::Devices::Reset);
    teardown.Add("console time and retrace clock", &Os::Clock::Reset);
    teardown.Add("task pump", &Os::Tasks::Reset);
    teardown.Add("JPEG task trace", &Jpeg::Reset);
    teardown.Add("audio command lists", &AudioHle::Reset);
    // Added after the handheld sound unit and the audio output, so the core is reset before either
    // of them.
    teardown.Add("handheld core", &TobikCore::Reset);

    teardown.Add("data lifting", &Lift::Reset);
    teardown.Add("address map", &AddressMap::Reset);
    teardown.Add("display-list translator and renderer services", &GfxServices::Reset);
    teardown.Add("text tables", &Text::Reset);
    teardown.Add("text fonts", &Font::Reset);
    teardown.Add("3D words", &Text3D::Reset);
    teardown.Add("host routines", &HostRoutines::Reset);
    teardown.Add("battle logs and HUD anchors", &GameHooks::Reset);
    teardown.Add("interpolation recording", &Interp::Reset);
    teardown.Add("in-between picture driver", &Interp::ResetDriver);
    teardown.Add("CPU frames, capture schedule and freeze check", &Capture::Reset);
    teardown.Add("debug captures, list check and window actions", [] {
        // Three resets share one entry, so Names() reports them as a single module.
        Shots::ResetCaptures();
        Shots::ResetListCheck();
        Shots::ResetWindowActions();
    });
    teardown.Add("cross-check harness", &Xcheck::Reset);
    teardown.Add("touch controls", &Touch::Reset);
    teardown.Add("shader warm-up", &ShaderWarmup::Reset);
    teardown.Add("display and sound settings", &DisplaySettings::Reset);
    // The last entry of this function, and so the first module reset once the console threads have
    // ended.
    teardown.Add("main loop", &MainLoop::Reset);
}

void ComposeConsoleThreads(ModuleTeardown& teardown) {
    teardown.Add("console threads", &Os::EndConsoleThreads);
}

void ResetRuntime() {
    // A local list is enough because the entries are plain functions acting on global state, not
    // on objects the list owns. Composing again also sets the retrace counter once more, before
    // the pacing reset runs.
    ModuleTeardown teardown;
    ComposeRuntime(teardown);
    ComposeConsoleThreads(teardown);
    teardown.RunInReverse();
}

} // namespace Port
