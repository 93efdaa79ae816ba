/*
 * Makes, resizes, clears, copies and reads back the renderer's OpenGL framebuffers, which callers
 * name by their index in mFrameBuffers. Index 0 is the screen: its size and row order are recorded
 * here, but it gets no storage. CreateFramebuffer hands out an index with placeholder storage,
 * UpdateFramebufferParameters sizes it, and StartDrawToFramebuffer makes it current. Copies and
 * reads that cannot use multisampled pixels directly go through ReadableFbo, which resolves them
 * into a shared scratch framebuffer. The recorded invertY decides which way rows are flipped, and
 * the cached scissor and texture state has to agree with GL after each operation.
 */
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/common/ResizeKeep.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Rastra {

// An id is in the set from the moment its colour texture gets new, undefined storage until the
// first draw, an uploaded picture or a finished resize-with-keep takes it out.
bool GfxRenderingAPIOGL::IsFreshColor(int fb_id) {
    return gOpenGL.freshColorFbs.count(fb_id) != 0;
}

// Scissor switches in the drawing code have to go through this pair, or the cached value goes
// stale and a needed GL call is skipped. A cached value that is neither 0 nor 1 makes both methods
// issue their call.
void GfxRenderingAPIOGL::ScissorOff() {
    if (mLastScissorEnabled != 0) {
        glDisable(GL_SCISSOR_TEST);
        mLastScissorEnabled = 0;
    }
}

void GfxRenderingAPIOGL::ScissorOn() {
    if (mLastScissorEnabled != 1) {
        glEnable(GL_SCISSOR_TEST);
        mLastScissorEnabled = 1;
    }
}

// Copies, resolves and reads move the GL binding without touching mCurrentFrameBuffer; this puts
// the two back in step so that the next draw lands where the renderer expects.
void GfxRenderingAPIOGL::BindCurrentFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffers[mCurrentFrameBuffer].fbo);
}

GfxClipParameters GfxRenderingAPIOGL::GetClipParameters() {
    return {false, mFrameBuffers[mCurrentFrameBuffer].invertY};
}

// The pointer is the GL texture name widened to pointer size, not an address, so it must not be
// dereferenced. While the framebuffer is multisampled, drawing goes to clrbufMsaa and does not
// reach this texture.
void* GfxRenderingAPIOGL::GetFramebufferTextureId(int fb_id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(mFrameBuffers[static_cast<size_t>(fb_id)].clrbuf));
}

// Returns the new index, which stays valid because entries are only appended here. Nothing is
// attached to the fbo yet: the first UpdateFramebufferParameters with a different size or sample
// count does that. Appending may move the vector's elements, so a reference to an entry must not
// be held across this call.
int GfxRenderingAPIOGL::CreateFramebuffer() {
    FramebufferOGL fb;
    glGenTextures(1, &fb.clrbuf);
    glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The bind above bypassed the texture cache; without this the next draw could skip a bind it
    // needs and sample the new texture.
    RebindCachedTexture(mLastBoundTextures, mLastActiveTexture);

    glGenRenderbuffers(1, &fb.clrbufMsaa);
    glGenRenderbuffers(1, &fb.rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &fb.fbo);
    mFrameBuffers.push_back(fb);
    return static_cast<int>(mFrameBuffers.size() - 1);
}

// Framebuffers of equal size and sample count share one depth buffer: two at 640x480 with 4
// samples get the same name back. The caller has to store the result in attachedDepth before the
// next call, since that field is the only sign that a buffer is in use.
GLuint GfxRenderingAPIOGL::AcquireMsaaDepth(uint32_t width, uint32_t height, uint32_t msaa_level) {
    // Unused buffers go first, whatever their key. A buffer that matches the request but is
    // attached nowhere is therefore deleted too and made anew below.
    for (auto it = mSharedMsaaDepth.begin(); it != mSharedMsaaDepth.end();) {
        const GLuint rb = it->second;
        const bool used = std::any_of(mFrameBuffers.begin(), mFrameBuffers.end(),
                                      [rb](const FramebufferOGL& fb) { return fb.attachedDepth == rb; });
        if (!used) {
            glDeleteRenderbuffers(1, &rb);
            it = mSharedMsaaDepth.erase(it);
        } else {
            ++it;
        }
    }
    const auto key = std::make_tuple(width, height, msaa_level);
    if (const auto it = mSharedMsaaDepth.find(key); it != mSharedMsaaDepth.end()) {
        return it->second;
    }
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(msaa_level), GL_DEPTH24_STENCIL8,
                                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    mSharedMsaaDepth[key] = rb;
    return rb;
}

// Saves the old colour into a temporary texture before the caller reallocates the real one. It
// applies only to a render target that stays single-sampled, changes size and was larger than one
// pixel each way, which leaves out the 1x1 placeholder. On false the output arguments are
// untouched; on true the caller must call ResizeKeepFinish, which frees the temporaries and
// restores the scissor.
bool GfxRenderingAPIOGL::ResizeKeepStart(int fb_id, const FramebufferOGL& fb, uint32_t w, uint32_t h,
                                         bool render_target, uint32_t samples, GLuint* tempTex, GLuint* tempFbo,
                                         bool* scissorWasOn) {
    const bool applies = render_target && PortResizeKeepEnabled() && fb.msaa_level < 2 && samples <= 1 &&
                         fb.width > 1 && fb.height > 1 && (fb.width != w || fb.height != h);
    if (!applies) {
        return false;
    }
    *scissorWasOn = mLastScissorEnabled != 0;
    // Blits are clipped by the scissor test, so it stays off from here until ResizeKeepFinish has
    // made its own clear and blit.
    ScissorOff();
    glGenTextures(1, tempTex);
    glBindTexture(GL_TEXTURE_2D, *tempTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(fb.width), static_cast<GLsizei>(fb.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    RebindCachedTexture(mLastBoundTextures, mLastActiveTexture);
    glGenFramebuffers(1, tempFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, *tempFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *tempTex, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo);
    const auto ow = static_cast<GLint>(fb.width);
    const auto oh = static_cast<GLint>(fb.height);
    glBlitFramebuffer(0, 0, ow, oh, 0, 0, ow, oh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The caller goes on to attach the new storage through GL_FRAMEBUFFER, so both the read and
    // the draw binding have to point at the resized framebuffer again.
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    (void)fb_id;
    return true;
}

// Second half of the resize: it expects the framebuffer to be bound with its new colour storage
// attached. Only colour is carried over.
void GfxRenderingAPIOGL::ResizeKeepFinish(int fb_id, uint32_t ow, uint32_t oh, uint32_t nw, uint32_t nh, GLuint tempTex,
                                          GLuint tempFbo, bool scissorWasOn) {
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    // Everything the kept picture does not cover ends up opaque black, and so does the whole
    // target when no rectangle is left to copy.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    int src[4];
    int dst[4];
    const auto iow = static_cast<int>(ow);
    const auto ioh = static_cast<int>(oh);
    const auto inw = static_cast<int>(nw);
    const auto inh = static_cast<int>(nh);
    if (PortResizeKeepClipped(iow, ioh, inw, inh, src, dst)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, tempFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.fbo);
        // Both rectangles are flipped against their own height, since GL counts rows from the
        // other end. With an old height of 240, a source from 0 to 200 becomes rows 40 to 240. The
        // edges swap places, so the picture itself is not turned over.
        glBlitFramebuffer(src[0], ioh - src[3], src[2], ioh - src[1], dst[0], inh - dst[3], dst[2], inh - dst[1],
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
        if (BackendEnv::GlFbLog()) {
            std::fprintf(stderr, "[glfb] %d kept %dx%d -> %ux%u src %d,%d,%d,%d dst %d,%d,%d,%d\n", fb_id, iow, ioh, nw,
                         nh, src[0], src[1], src[2], src[3], dst[0], dst[1], dst[2], dst[3]);
        }
    }
    glDeleteFramebuffers(1, &tempFbo);
    glDeleteTextures(1, &tempTex);
    if (scissorWasOn) {
        ScissorOn();
    }
    // A leftover mark would make the next StartDrawToFramebuffer clear away the picture just kept.
    gOpenGL.freshColorFbs.erase(fb_id);
}

// Brings the storage in line with the requested size, sample count and depth use, reallocating
// only what changed. On return this framebuffer is still bound while mCurrentFrameBuffer is
// unchanged, so drawing has to be preceded by StartDrawToFramebuffer or BindCurrentFramebuffer.
void GfxRenderingAPIOGL::UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                                     bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                                     bool can_extract_depth) {
    FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    // A zero size is raised to 1, so the storage allocated below has at least one pixel.
    const uint32_t w = width == 0 ? 1 : width;
    const uint32_t h = height == 0 ? 1 : height;
    if (BackendEnv::GlFbLog() && (w != fb.width || h != fb.height || opengl_invertY != fb.invertY)) {
        std::fprintf(stderr, "[glfb] %d %ux%u msaa %u invertY %d target %d\n", fb_id, width, height, msaa_level,
                     opengl_invertY ? 1 : 0, render_target ? 1 : 0);
    }
    // A request above the limit is lowered, not refused: 8 samples with a limit of 4 gives 4. Both
    // 0 and 1 mean single-sampled in the tests below.
    const uint32_t samples = std::min<uint32_t>(msaa_level, static_cast<uint32_t>(mMaxMsaaLevel));
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);

    if (fb_id != 0) {
        bool keeping = false;
        GLuint tempTex = 0;
        GLuint tempFbo = 0;
        bool scissorWasOn = false;
        const uint32_t ow = fb.width;
        const uint32_t oh = fb.height;
        const auto gw = static_cast<GLsizei>(w);
        const auto gh = static_cast<GLsizei>(h);
        if (w != fb.width || h != fb.height || samples != fb.msaa_level) {
            if (samples > 1) {
                // While multisampled, only this renderbuffer is resized and attached; clrbuf keeps
                // its earlier storage.
                glBindRenderbuffer(GL_RENDERBUFFER, fb.clrbufMsaa);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), GL_RGBA8, gw, gh);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fb.clrbufMsaa);
            } else {
                if (fb.msaa_level >= 2) {
                    // Leaving multisampling: the large buffer is cut to one pixel to give its
                    // memory back, while its name stays usable for a later switch.
                    glBindRenderbuffer(GL_RENDERBUFFER, fb.clrbufMsaa);
                    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
                    glBindRenderbuffer(GL_RENDERBUFFER, 0);
                }
                // Has to come before glTexImage2D, which throws the old pixels away.
                keeping = ResizeKeepStart(fb_id, fb, w, h, render_target, samples, &tempTex, &tempFbo, &scissorWasOn);
                glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gw, gh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                RebindCachedTexture(mLastBoundTextures, mLastActiveTexture);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.clrbuf, 0);
                // New storage has undefined contents. The mark makes the first
                // StartDrawToFramebuffer clear it, unless a kept picture is about to fill it.
                if (render_target && !keeping) {
                    gOpenGL.freshColorFbs.insert(fb_id);
                }
            }
        }

        // Zero stands for no depth at all, and detaches whatever is attached when it reaches the
        // comparison below.
        GLuint wantedDepth = 0;
        if (has_depth_buffer) {
            // Nothing about the depth storage changed, so the same buffer is wanted again. A
            // shared one survives the sweep in AcquireMsaaDepth because attachedDepth still names
            // it.
            if (w == fb.width && h == fb.height && samples == fb.msaa_level && fb.has_depth_buffer) {
                wantedDepth = samples <= 1 ? fb.rbo : AcquireMsaaDepth(w, h, samples);
            } else if (samples > 1) {
                // The framebuffer's own depth buffer is not used while multisampled, so it shrinks
                // to one pixel.
                glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
                // Detached first, so that a shared buffer this framebuffer no longer needs can be released.
                if (fb.attachedDepth != fb.rbo && fb.attachedDepth != 0) {
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
                }
                // Marks the old shared buffer as unused by this framebuffer, and also makes the
                // comparison below see a difference, so the attach call is made.
                fb.attachedDepth = 0;
                wantedDepth = AcquireMsaaDepth(w, h, samples);
            } else {
                glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, gw, gh);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
                wantedDepth = fb.rbo;
            }
        } else if (fb.has_depth_buffer && fb.attachedDepth == fb.rbo) {
            // Depth is no longer wanted: the framebuffer's own buffer gives up its memory here and
            // is detached below. A shared buffer is left for a later AcquireMsaaDepth to sweep.
            glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
        }
        // Resizing the framebuffer's own depth buffer keeps its name, so an existing attachment
        // stays and needs no new call.
        if (wantedDepth != fb.attachedDepth) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, wantedDepth);
            fb.attachedDepth = wantedDepth;
        }
        if (keeping) {
            ResizeKeepFinish(fb_id, ow, oh, w, h, tempTex, tempFbo, scissorWasOn);
        }
    }

    // Written last, because the comparisons above and ResizeKeepStart need the old size and sample
    // count.
    fb.width = w;
    fb.height = h;
    fb.has_depth_buffer = has_depth_buffer;
    fb.msaa_level = samples;
    fb.invertY = opengl_invertY;
}

// A noise_scale of zero leaves the earlier value in place and avoids a division by zero. Otherwise
// the reciprocal is kept for SetUniforms, so 2 is passed to the shader as 0.5.
void GfxRenderingAPIOGL::StartDrawToFramebuffer(int fb_id, float noise_scale) {
    if (noise_scale != 0.0f) {
        mCurrentNoiseScale = 1.0f / noise_scale;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffers[static_cast<size_t>(fb_id)].fbo);
    mCurrentFrameBuffer = static_cast<size_t>(fb_id);
    // The erase comes first in the test, so the mark is dropped even when the clear is switched
    // off. The framebuffer must already be bound, since the clear works on the current binding.
    if (gOpenGL.freshColorFbs.erase(fb_id) != 0 && !BackendEnv::NoFreshClear()) {
        ClearFramebuffer(true, false);
    }
}

// Clears the whole bound framebuffer to opaque black, far depth or both. It leaves the scissor
// test on, whatever it was before.
void GfxRenderingAPIOGL::ClearFramebuffer(bool color, bool depth) {
    ScissorOff();
    // glClear obeys the depth mask, so a depth clear would do nothing while depth writes are off.
    // The renderer's own mask is put back afterwards.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear((color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glDepthMask(mCurrentDepthMask ? GL_TRUE : GL_FALSE);
    ScissorOn();
}

// Refuses framebuffer 0 with false and clears nothing there. Elsewhere it fills the whole colour
// buffer, leaves depth alone and ends with the scissor test on.
bool GfxRenderingAPIOGL::ClearFramebufferColor(float r, float g, float b, float a) {
    if (mCurrentFrameBuffer == 0) {
        return false;
    }
    ScissorOff();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    ScissorOn();
    return true;
}

// Uses the scissor box to limit the clear, in GL window coordinates with y counted from the
// bottom. State is read from GL and put back exactly, so the cached scissor flag stays right
// although it is bypassed.
void GfxRenderingAPIOGL::ClearDepthRegion(int x, int y, int w, int h) {
    const GLboolean wasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(mCurrentDepthMask ? GL_TRUE : GL_FALSE);
    glScissor(box[0], box[1], box[2], box[3]);
    if (wasOn != GL_TRUE) {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Returns an fbo whose pixels can be read or scaled: the framebuffer's own when single-sampled,
// else the scratch one holding a fresh resolve of the buffers in mask. The scratch is shared, so
// the result must be used before the next multisampled call. That path also changes the
// framebuffer bindings, so callers bind what they need afterwards.
GLuint GfxRenderingAPIOGL::ReadableFbo(int fb_id, GLbitfield mask) {
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    if (fb.msaa_level < 2) {
        return fb.fbo;
    }
    ResolveScratch& s = mResolveScratch;
    if (s.fbo == 0) {
        glGenFramebuffers(1, &s.fbo);
        glGenTextures(1, &s.color);
        glGenRenderbuffers(1, &s.depth);
    }
    // The scratch holds one size at a time; sources of different sizes used in turn reallocate it
    // at each change.
    if (s.width != fb.width || s.height != fb.height) {
        const auto w = static_cast<GLsizei>(fb.width);
        const auto h = static_cast<GLsizei>(fb.height);
        glBindTexture(GL_TEXTURE_2D, s.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        RebindCachedTexture(mLastBoundTextures, mLastActiveTexture);
        glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
        s.width = fb.width;
        s.height = fb.height;
    }
    // Without attached depth there is nothing to resolve. A depth-only request then ends with an
    // empty mask, and the scratch keeps its earlier contents.
    if (fb.attachedDepth == 0) {
        mask &= ~static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    const bool scissorWasOn = mLastScissorEnabled != 0;
    ScissorOff();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbo);
    const auto w = static_cast<GLint>(fb.width);
    const auto h = static_cast<GLint>(fb.height);
    if (mask != 0) {
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
    }
    if (scissorWasOn) {
        ScissorOn();
    }
    return s.fbo;
}

// Copies a colour rectangle, scaling it if the sizes differ. An index out of range is ignored
// without a message. The scissor test is on afterwards.
void GfxRenderingAPIOGL::CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1,
                                         int dstX0, int dstY0, int dstX1, int dstY1) {
    if (fb_dst_id < 0 || fb_src_id < 0 || static_cast<size_t>(fb_dst_id) >= mFrameBuffers.size() ||
        static_cast<size_t>(fb_src_id) >= mFrameBuffers.size()) {
        return;
    }
    const FramebufferOGL& src = mFrameBuffers[static_cast<size_t>(fb_src_id)];
    const FramebufferOGL& dst = mFrameBuffers[static_cast<size_t>(fb_dst_id)];
    int y0 = srcY0;
    int y1 = srcY1;
    // The source rectangle is turned to GL's row order. With a height of 240, rows 0 to 100 become
    // 140 to 240. Destination rows are taken as given.
    if (!src.invertY) {
        y0 = static_cast<int>(src.height) - srcY1;
        y1 = static_cast<int>(src.height) - srcY0;
    }
    // When the two store their rows in opposite order, swapped edges make the blit mirror the
    // picture vertically.
    if (dst.invertY != src.invertY) {
        std::swap(y0, y1);
    }
    // Off before ReadableFbo as well, which restores the scissor state it found and so leaves it
    // off for the blit.
    ScissorOff();
    // A multisampled source is resolved whole at its own size first: GL copies out of one only 1:1.
    const GLuint readFbo = ReadableFbo(fb_src_id, GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo);
    glBlitFramebuffer(srcX0, y0, srcX1, y1, dstX0, dstY0, dstX1, dstY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindCurrentFramebuffer();
    ScissorOn();
}

// Both indices must exist, as they are not checked. The whole source is fitted to the whole
// target.
void GfxRenderingAPIOGL::ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) {
    const FramebufferOGL& src = mFrameBuffers[static_cast<size_t>(fb_id_source)];
    const FramebufferOGL& dst = mFrameBuffers[static_cast<size_t>(fb_id_target)];
    ScissorOff();
    GLuint readFbo = src.fbo;
    // A multisampled blit cannot scale. Going from 1280x720 to 640x360 therefore resolves at
    // 1280x720 first and scales the result; equal sizes resolve straight into the target.
    if (src.msaa_level >= 2 && (src.width != dst.width || src.height != dst.height)) {
        readFbo = ReadableFbo(fb_id_source, GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo);
    glBlitFramebuffer(0, 0, static_cast<GLint>(src.width), static_cast<GLint>(src.height), 0, 0,
                      static_cast<GLint>(dst.width), static_cast<GLint>(dst.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindCurrentFramebuffer();
    ScissorOn();
}

void GfxRenderingAPIOGL::SeedMultisampled(const FramebufferOGL& fb) {
    // Drawing goes to the multisampled colour, so the uploaded picture in clrbuf is drawn into it as well.
    if (mSeedProgram == 0) {
        static const char* const kVertex = "#version 130\n"
                                           "out vec2 uv;\n"
                                           "void main() {\n"
                                           "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
                                           "float((gl_VertexID & 2) * 2 - 1));\n"
                                           "    uv = p * 0.5 + 0.5;\n"
                                           "    gl_Position = vec4(p, 0.0, 1.0);\n"
                                           "}\n";
        static const char* const kFragment = "#version 130\n"
                                             "uniform sampler2D tex;\n"
                                             "in vec2 uv;\n"
                                             "void main() { gl_FragColor = texture(tex, uv); }\n";
        // Built on first use and kept. The three vertices, made from gl_VertexID alone, are
        // (-1,-1), (3,-1) and (-1,3): one triangle that covers the view, with uv running from 0 to
        // 1 across it.
        mSeedProgram = CompileProgram(kVertex, kFragment, false);
    }
    ShaderProgram* loaded = mLastLoadedShader;
    ShaderProgram* current = mCurrentShaderProgram;
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The seed draw uses no vertex arrays, so the loaded shader's are switched off. This also
    // clears mLastLoadedShader, which makes LoadShader set everything up again below.
    UnloadShader(loaded);

    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    const bool scissorWasOn = mLastScissorEnabled != 0;
    ScissorOff();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, static_cast<GLsizei>(fb.width), static_cast<GLsizei>(fb.height));
    glUseProgram(mSeedProgram);
    // The texture is bound on whichever unit is active, so the sampler has to name that unit; a
    // negative cached unit counts as 0.
    glUniform1i(glGetUniformLocation(mSeedProgram, "tex"), std::max<int>(mLastActiveTexture, 0));
    glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    RebindCachedTexture(mLastBoundTextures, mLastActiveTexture);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (mLastBlendEnabled == 1) {
        glEnable(GL_BLEND);
    }
    // The depth state is applied again by the next draw.
    mLastDepthTest = -1;
    mLastDepthMask = -1;
    if (scissorWasOn) {
        ScissorOn();
    }
    glUseProgram(static_cast<GLuint>(previousProgram));
    if (loaded != nullptr) {
        LoadShader(loaded);
    }
    // LoadShader made the loaded shader the current one as well, but the two may have differed
    // before.
    mCurrentShaderProgram = current;
    BindCurrentFramebuffer();
}

// Puts a picture of width by height RGBA pixels, top row first, at the top left of the
// framebuffer. Parts beyond its size are cut off; an unknown index throws.
void GfxRenderingAPIOGL::InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) {
    if (fbId < 0 || static_cast<size_t>(fbId) >= mFrameBuffers.size()) {
        throw std::out_of_range("InitializeFramebuffer: no framebuffer " + std::to_string(fbId));
    }
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fbId)];
    const uint32_t w = std::min(width, fb.width);
    const uint32_t h = std::min(height, fb.height);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
    if (fb.msaa_level >= 2) {
        // Not attached while multisampled, and kept at its last single-sampled size: the picture passes through it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(fb.width), static_cast<GLsizei>(fb.height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are stepped by the picture's full width even when fewer pixels are taken. A 400-wide
    // picture in a 320-wide framebuffer uses 320 pixels and skips 80 in each row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width));
    if (w > 0 && h > 0) {
        if (fb.invertY) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                            GL_UNSIGNED_BYTE, rgba);
        } else {
            // Stored bottom row first: the picture's top rows are the texture's highest rows.
            std::vector<uint8_t> flipped(static_cast<size_t>(w) * h * 4);
            for (uint32_t row = 0; row < h; row++) {
                const uint8_t* from = rgba + static_cast<size_t>(row) * width * 4;
                std::copy(from, from + static_cast<size_t>(w) * 4, flipped.begin() + (h - 1 - row) * w * 4);
            }
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // With a framebuffer height of 240 and 100 picture rows, the upload fills texture rows
            // 140 to 239, and the picture's first row lands in 239.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(fb.height - h), static_cast<GLsizei>(w),
                            static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        }
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (fb.msaa_level >= 2) {
        SeedMultisampled(fb);
    }
    // Keeps the next StartDrawToFramebuffer from clearing the uploaded picture.
    gOpenGL.freshColorFbs.erase(fbId);
}

// Reads the top-left width by height pixels into rgba16_buf, top row first; the buffer must hold
// width times height entries. A bad index returns with the buffer untouched.
void GfxRenderingAPIOGL::ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mFrameBuffers.size()) {
        return;
    }
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    const GLuint readFbo = ReadableFbo(fb_id, GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, readFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The top-left area: the lowest rows of a picture stored top row first, else the highest ones.
    const GLint y = fb.invertY ? 0 : static_cast<GLint>(fb.height) - static_cast<GLint>(height);
    glReadPixels(0, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Rows came bottom first, so they are exchanged pairwise from both ends; with an odd height
    // the middle row stays put.
    if (!fb.invertY) {
        for (uint32_t row = 0; row < height / 2; row++) {
            std::swap_ranges(pixels.begin() + row * rowBytes, pixels.begin() + (row + 1) * rowBytes,
                             pixels.begin() + (height - 1 - row) * rowBytes);
        }
    }
    // A read of the screen also leaves an 8-bit copy in gPortScreen, with red and blue exchanged.
    if (fb_id == 0) {
        gPortScreen.bgra.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); i += 4) {
            gPortScreen.bgra[i] = pixels[i + 2];
            gPortScreen.bgra[i + 1] = pixels[i + 1];
            gPortScreen.bgra[i + 2] = pixels[i];
            gPortScreen.bgra[i + 3] = pixels[i + 3];
        }
        gPortScreen.width = static_cast<int>(width);
        gPortScreen.height = static_cast<int>(height);
    }
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; i++) {
        const uint8_t* p = &pixels[i * 4];
        // Packs five bits each of red, green and blue above one alpha bit, which any nonzero alpha
        // sets. Pixel (255, 128, 0, 255) gives 31<<11, 16<<6, 0 and 1, together 0xFC01.
        rgba16_buf[i] =
            static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | (p[3] != 0 ? 1 : 0));
    }
    BindCurrentFramebuffer();
}

// Returns one depth value per coordinate. A single coordinate is read directly; several are
// gathered into one row of a small framebuffer, so that one glReadPixels fetches them all.
PixelDepthMap GfxRenderingAPIOGL::GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) {
    PixelDepthMap result;
    if (coordinates.empty()) {
        return result;
    }
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    auto pixelOf = [&](const std::pair<float, float>& c) {
        // With invertY the row is counted from the other end: at a height of 240, y 10 reads row
        // 230.
        const float row = fb.invertY ? static_cast<float>(fb.height) - c.second : c.second;
        return std::make_pair(static_cast<GLint>(c.first), static_cast<GLint>(row));
    };
    const GLuint readFbo = ReadableFbo(fb_id, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (coordinates.size() == 1) {
        const auto [x, y] = pixelOf(*coordinates.begin());
        GLuint value = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, readFbo);
        glReadPixels(x, y, 1, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &value);
        // Depth fills the upper 24 bits and stencil the lower 8. The shift keeps the top 16 depth
        // bits and the mask clears the lowest two, so 0xFFFFFF00 becomes 0xFFFC.
        result[*coordinates.begin()] = static_cast<uint16_t>((value >> 16) & ~3u);
    } else {
        // The row grows to the largest request so far and is not shrunk here.
        if (mPixelDepthRbSize < coordinates.size()) {
            glBindRenderbuffer(GL_RENDERBUFFER, mPixelDepthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(coordinates.size()), 1);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            mPixelDepthRbSize = coordinates.size();
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mPixelDepthFb);
        ScissorOff();
        GLint column = 0;
        // Column numbers follow the set's iteration order, and the loop that fills the result
        // relies on walking the same set in the same order.
        for (const auto& c : coordinates) {
            const auto [x, y] = pixelOf(c);
            glBlitFramebuffer(x, y, x + 1, y + 1, column, 0, column + 1, 1, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                              GL_NEAREST);
            column++;
        }
        std::vector<GLuint> values(coordinates.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mPixelDepthFb);
        glReadPixels(0, 0, column, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, values.data());
        ScissorOn();
        size_t i = 0;
        for (const auto& c : coordinates) {
            result[c] = static_cast<uint16_t>((values[i++] >> 16) & ~3u);
        }
    }
    BindCurrentFramebuffer();
    return result;
}

} // namespace Rastra
