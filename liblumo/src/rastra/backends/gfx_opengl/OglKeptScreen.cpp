/*
 * Keeps a copy of framebuffer 0's colour in a renderbuffer and puts it back on request. KeepScreen
 * fills the copy, PresentKeptScreen blits it back, and DropKeptScreen frees it. mKeptValid guards
 * the order: presenting fails until a keep has succeeded.
 */
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

namespace Rastra {

// Copies 1:1, so both framebuffers need at least the given size. Unlike the copies that force the
// scissor test on, this restores the state it found.
void GfxRenderingAPIOGL::BlitWhole(GLuint from, GLuint to, uint32_t width, uint32_t height) {
    const bool scissorWasOn = mLastScissorEnabled != 0;
    ScissorOff();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    const auto w = static_cast<GLint>(width);
    const auto h = static_cast<GLint>(height);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindCurrentFramebuffer();
    if (scissorWasOn) {
        ScissorOn();
    }
}

bool GfxRenderingAPIOGL::KeepScreen() {
    if (mFrameBuffers.empty()) {
        return false;
    }
    const FramebufferOGL& screen = mFrameBuffers[0];
    if (screen.width == 0 || screen.height == 0) {
        return false;
    }
    if (mKeptFbo == 0) {
        glGenFramebuffers(1, &mKeptFbo);
        glGenRenderbuffers(1, &mKeptColor);
    }
    if (screen.width != mKeptWidth || screen.height != mKeptHeight) {
        glBindRenderbuffer(GL_RENDERBUFFER, mKeptColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(screen.width),
                              static_cast<GLsizei>(screen.height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, mKeptFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mKeptColor);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        BindCurrentFramebuffer();
        // A zero size cannot match a real screen, so after a failure the next call sets the
        // storage up again.
        mKeptWidth = complete ? screen.width : 0;
        mKeptHeight = complete ? screen.height : 0;
        if (!complete) {
            mKeptValid = false;
            return false;
        }
    }
    BlitWhole(screen.fbo, mKeptFbo, mKeptWidth, mKeptHeight);
    mKeptValid = true;
    return true;
}

bool GfxRenderingAPIOGL::PresentKeptScreen(uint32_t width, uint32_t height) {
    // Only an exact size match is presented, without scaling. The copy stays valid and can be
    // shown again.
    if (!mKeptValid || width != mKeptWidth || height != mKeptHeight || mFrameBuffers.empty()) {
        return false;
    }
    BlitWhole(mKeptFbo, mFrameBuffers[0].fbo, width, height);
    return true;
}

void GfxRenderingAPIOGL::DropKeptScreen() {
    if (mKeptFbo != 0) {
        glDeleteFramebuffers(1, &mKeptFbo);
        glDeleteRenderbuffers(1, &mKeptColor);
    }
    mKeptFbo = 0;
    mKeptColor = 0;
    mKeptWidth = 0;
    mKeptHeight = 0;
    mKeptValid = false;
}

} // namespace Rastra
