#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

namespace Rastra {

// Everything the backend made goes with it: a second backend in the same process (tests, a restarted renderer)
// starts from a clean driver.
void GfxRenderingAPIVK::DestroyDevice() {
    if (mDev.mDevice == VK_NULL_HANDLE) {
        mDev.Destroy();
        return;
    }
    vkDeviceWaitIdle(mDev.mDevice);
    mGui.Shutdown();
    mImGuiInitialized = false;
    for (FrameSlot& slot : mFrame.mFrames) {
        mFrame.CollectGarbage(slot, mGui);
    }
    mPipes.DestroyPrograms();
    for (FrameSlot& slot : mFrame.mFrames) {
        mFrame.CollectGarbage(slot, mGui);
    }
    mRes.DestroyImages(mFrame.Current());
    mFrame.DestroyKeptImage();
    mPipes.DestroyHelperPasses();
    mFrame.Destroy();
    mRes.DestroyCaches();
    mPipes.DestroyLayouts();
    mDev.Destroy();
}

} // namespace Rastra
