/*
 * Turns the renderer's texture and draw-state calls into OpenGL calls, skipping many that would
 * repeat what the context already has. Init must run first, with the context current: it sets up
 * the vertex buffer, the blend functions and the framebuffer table that later calls rely on.
 * Texture calls select a tile, then upload to it or set its sampler, while a table indexed by GL
 * texture name remembers sizes and filtering. Depth and decal settings are merely recorded when
 * set; DrawTriangles compares them with the last applied ones, sends what changed, passes the
 * texture facts to the program as uniforms, then draws.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include "lumo/config/ConsoleVariable.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>

namespace Rastra {

namespace {

// Limit for the whole life of one API object, not per frame: the counter it is compared with is
// not reset here.
constexpr int kMaxGlErrorLines = 20;

// The cached unit starts at -1, which no tile equals, so the first call reaches GL. The cache
// holds only while unit changes go through here or are written back to it.
void ActivateUnit(int8_t& lastActive, int tile) {
    if (tile != lastActive) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(tile));
        lastActive = static_cast<int8_t>(tile);
    }
}

} // namespace

GfxRenderingAPIOGL::GfxRenderingAPIOGL(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                                       std::shared_ptr<Lumo::ResourceManager> resourceManager)
    : mConsoleVariable(std::move(consoleVariable)), mResourceManager(std::move(resourceManager)) {}

GfxRenderingAPIOGL::~GfxRenderingAPIOGL() {
    // The templates were loaded through this backend's resource manager; it must not outlive the backend.
    ReleaseOpenGLTemplateSource(mResourceManager);
}

const char* GfxRenderingAPIOGL::GetName() {
    return "OpenGL";
}

int GfxRenderingAPIOGL::GetMaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Puts back what the cache says is bound on the active unit after other code has bound a texture
// of its own there. An activeUnit of -1 means no unit was chosen yet; GL then starts on unit 0, so
// entry 0 is used.
void RebindCachedTexture(const GLuint* lastBound, int8_t activeUnit) {
    glBindTexture(GL_TEXTURE_2D, lastBound[std::max<int>(activeUnit, 0)]);
}

// Bit 0 mirrors and bit 1 clamps, so 3 does both. Callers must pass 0 to 3, as the 0 returned for
// other values is not a GL wrap mode.
uint32_t gfx_cm_to_opengl(uint32_t val) {
    switch (val) {
    case 0:
        return GL_REPEAT;
    case 1:
        return GL_MIRRORED_REPEAT;
    case 2:
        return GL_CLAMP_TO_EDGE;
    case 3:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return 0;
    }
}

void GfxRenderingAPIOGL::Init() {
    const auto glText = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return text != nullptr ? text : "?";
    };
    // GL_VERSION carries the driver's own version (Mesa's, for one).
    SPDLOG_INFO("OpenGL renderer: {}, version {}, driver {}", glText(GL_RENDERER), glText(GL_VERSION),
                glText(GL_VENDOR));
    glGenBuffers(1, &mOpenglVbo);
    // Stays bound from here on: DrawTriangles fills whatever is bound to GL_ARRAY_BUFFER without
    // binding it again.
    glBindBuffer(GL_ARRAY_BUFFER, mOpenglVbo);

    glEnable(GL_DEPTH_CLAMP);
    glDepthFunc(GL_LEQUAL);

    // Must come before DualSource() is asked, since that answer depends on what the driver is said
    // to offer. The version is ten times the major plus the minor, so 33 is OpenGL 3.3, where
    // dual-source blending became core.
    SetDriverDualSource(epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_blend_func_extended"));
    if (DualSource()) {
        // The colour is weighted by the alpha of the shader's second output, while the alpha
        // channel accumulates from the first. SetUseAlpha merely switches blending on and off, so
        // this choice lasts.
        glBlendFuncSeparate(GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Framebuffer ids index this table. Entry 0 has framebuffer object 0, the window's own, so it
    // must exist before any other is added.
    mFrameBuffers.assign(1, FramebufferOGL{});

    glGenRenderbuffers(1, &mPixelDepthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, mPixelDepthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &mPixelDepthFb);
    glBindFramebuffer(GL_FRAMEBUFFER, mPixelDepthFb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mPixelDepthRb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    mPixelDepthRbSize = 1;

    glGetIntegerv(GL_MAX_SAMPLES, &mMaxMsaaLevel);
    mMaxMsaaLevel = std::max<GLint>(mMaxMsaaLevel, 1);

    GLint formats = 0;
    if (SDL_GL_ExtensionSupported("GL_ARB_get_program_binary") == SDL_TRUE) {
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    }
    // A driver may expose the extension and still offer no format, so the format count decides,
    // not the extension.
    mProgramBinaries = formats > 0;
    if (mProgramBinaries) {
        mProgramBinaryFormats.assign(static_cast<size_t>(formats), 0);
        glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, mProgramBinaryFormats.data());
        mShaderCache.Open("opengl");
        mDriverIdentity.clear();
        for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
            const auto* text = reinterpret_cast<const char*>(glGetString(name));
            mDriverIdentity += text != nullptr ? text : "";
            // The separator keeps the three texts apart: without it, "ab" then "c" would give the
            // same identity as "a" then "bc".
            mDriverIdentity += '\n';
        }
    }
    if (BackendEnv::TraceShaderCache()) {
        std::fprintf(stderr, "[shader-cache] OpenGL program binaries %s\n",
                     mProgramBinaries ? "supported" : "unavailable");
    }
    SetOpenGLTemplateSource(mResourceManager);
}

uint32_t GfxRenderingAPIOGL::NewTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (textures.size() <= name) {
        textures.resize(name + 1);
    }
    // GL hands out deleted names again. A size left from the former owner could match the next
    // upload and send it down the glTexSubImage2D path, on a texture that has no storage yet.
    textures[name] = TextureInfo{};
    return name;
}

void GfxRenderingAPIOGL::SelectTexture(int tile, uint32_t texture_id) {
    // Needed even when the bind below is skipped: UploadTexture works on the active unit and would
    // otherwise write into another tile's texture.
    ActivateUnit(mLastActiveTexture, tile);
    if (mLastBoundTextures[tile] != texture_id) {
        glBindTexture(GL_TEXTURE_2D, texture_id);
        mLastBoundTextures[tile] = texture_id;
    }
    mCurrentTextureIds[tile] = texture_id;
    mCurrentTile = static_cast<uint8_t>(tile);
}

// Writes to the texture of the tile last selected. An empty picture leaves the texture and its
// recorded size untouched.
void GfxRenderingAPIOGL::UploadTexture(const uint8_t* rgba32_buf, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) {
        return;
    }
    const GLuint name = mCurrentTextureIds[mCurrentTile];
    if (textures.size() <= name) {
        textures.resize(name + 1);
    }
    TextureInfo& info = textures[name];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With an equal size the existing storage is refilled instead of allocated again. A new
    // texture is recorded as 0 by 0, which never matches here because empty sizes have already
    // returned, so its first upload allocates.
    if (info.width == width && info.height == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                        GL_UNSIGNED_BYTE, rgba32_buf);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba32_buf);
        info.width = static_cast<uint16_t>(width);
        info.height = static_cast<uint16_t>(height);
    }
}

// Acts on the texture bound to the tile, so SelectTexture must come first. GL's default minifying
// filter expects mipmaps, which UploadTexture doesn't supply, so a texture needs this call before
// it can be sampled properly.
void GfxRenderingAPIOGL::SetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) {
    ActivateUnit(mLastActiveTexture, tile);
    const GLint filter = mCurrentFilterMode == FilteringMode::FILTER_LINEAR && linear_filter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLuint name = mCurrentTextureIds[tile];
    if (textures.size() <= name) {
        textures.resize(name + 1);
    }
    // Records what was asked for, not the GL filter chosen. In three-point mode a tile asking for
    // filtering is sampled with GL_NEAREST yet stores 0 here, and DrawTriangles passes that on to
    // the program.
    textures[name].filtering = linear_filter ? 0 : 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(gfx_cm_to_opengl(cms)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(gfx_cm_to_opengl(cmt)));
}

void GfxRenderingAPIOGL::DeleteTexture(uint32_t texID) {
    glDeleteTextures(1, &texID);
    // GL unbinds a deleted texture; forget it too, or a recycled name would be taken for bound and skip its bind.
    ForgetTexture(texID);
}

void GfxRenderingAPIOGL::ForgetTexture(GLuint name) {
    for (int unit = 0; unit < 6; unit++) {
        if (mLastBoundTextures[unit] == name) {
            mLastBoundTextures[unit] = 0;
        }
        if (mCurrentTextureIds[unit] == name) {
            mCurrentTextureIds[unit] = 0;
        }
    }
}

void GfxRenderingAPIOGL::SelectTextureFb(int fb_id) {
    const FramebufferOGL& fb = mFrameBuffers[static_cast<size_t>(fb_id)];
    if (textures.size() <= fb.clrbuf) {
        textures.resize(fb.clrbuf + 1);
    }
    // A framebuffer's colour texture does not pass through UploadTexture, so its size is entered
    // here; DrawTriangles reads it for the width and height uniforms.
    textures[fb.clrbuf].width = static_cast<uint16_t>(fb.width);
    textures[fb.clrbuf].height = static_cast<uint16_t>(fb.height);
    ActivateUnit(mLastActiveTexture, 0);
    if (mLastBoundTextures[0] != fb.clrbuf) {
        glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
        mLastBoundTextures[0] = fb.clrbuf;
    }
    mCurrentTextureIds[0] = fb.clrbuf;
    mCurrentTile = 0;
}

// Programs keep the filter and sRGB choice they were built with: when either changes they are built again.
void GfxRenderingAPIOGL::SetTextureFilter(FilteringMode mode) {
    // The GL filter belongs to each texture and is set from the mode in force when
    // SetSamplerParameters runs, so a new mode has no effect on a texture until that call is
    // repeated.
    InvalidateTextures();
    const bool changed = mode != mCurrentFilterMode;
    mCurrentFilterMode = mode;
    if (changed && !mShaderProgramPool.empty()) {
        InvalidatePrograms();
    }
}

FilteringMode GfxRenderingAPIOGL::GetTextureFilter() {
    return mCurrentFilterMode;
}

// One-way: nothing here turns the mode off again, and calls after the first change nothing.
void GfxRenderingAPIOGL::SetSrgbMode() {
    const bool changed = !mSrgbMode;
    mSrgbMode = true;
    if (changed && !mShaderProgramPool.empty()) {
        InvalidatePrograms();
    }
}

void* GfxRenderingAPIOGL::GetTextureById(int id) {
    // The handle is the texture name itself in pointer form and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

void GfxRenderingAPIOGL::SetDepthTestAndMask(bool depth_test, bool z_upd) {
    mCurrentDepthTest = depth_test ? 1 : 0;
    mCurrentDepthMask = z_upd ? 1 : 0;
}

void GfxRenderingAPIOGL::SetZmodeDecal(bool zmode_decal) {
    mCurrentZmodeDecal = zmode_decal ? 1 : 0;
}

void GfxRenderingAPIOGL::SetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void GfxRenderingAPIOGL::SetScissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void GfxRenderingAPIOGL::SetUseAlpha(bool use_alpha) {
    // The last value starts at -1, neither on nor off, so the first call sets GL whichever is
    // wanted.
    const int8_t wanted = use_alpha ? 1 : 0;
    if (wanted != mLastBlendEnabled) {
        mLastBlendEnabled = wanted;
        if (use_alpha) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
}

void GfxRenderingAPIOGL::SetCurrentPrimDepth(float depth) {
    if (FloatStateDiffers(depth, mCurrentPrimDepth)) {
        mCurrentPrimDepth = depth;
        mPrimDepthDirty = true;
    }
}

void GfxRenderingAPIOGL::DrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) {
    // The decal flag takes part because it selects the depth function. Its last value is left for
    // the next block to update; storing it here would hide the change and skip the polygon offset.
    if (mCurrentDepthTest != mLastDepthTest || mCurrentDepthMask != mLastDepthMask ||
        mCurrentZmodeDecal != mLastZmodeDecal) {
        mLastDepthTest = mCurrentDepthTest;
        mLastDepthMask = mCurrentDepthMask;
        // GL writes no depth while the depth test is disabled, so a draw that writes without
        // testing keeps the test enabled and uses GL_ALWAYS.
        if (mCurrentDepthTest || mCurrentDepthMask) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(mCurrentDepthMask ? GL_TRUE : GL_FALSE);
            glDepthFunc(mCurrentDepthTest ? (mCurrentZmodeDecal ? GL_LEQUAL : GL_LESS) : GL_ALWAYS);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
    if (mCurrentZmodeDecal != mLastZmodeDecal) {
        mLastZmodeDecal = mCurrentZmodeDecal;
        if (mCurrentZmodeDecal) {
            const int mode = mConsoleVariable ? mConsoleVariable->Get(kCVarZFightingMode) : kCVarZFightingMode.Default;
            float factor = -2.0f;
            if (mCurrentFrameBuffer < mFrameBuffers.size() && (mode == 1 || mode == 2)) {
                const auto height = static_cast<float>(mFrameBuffers[mCurrentFrameBuffer].height);
                // The offset grows with the framebuffer's height: 240 lines give -2.0 in mode 1,
                // the same as the fixed factor, and -2.4 in mode 2; 1200 lines give -10 and -12.
                factor = height / (mode == 2 ? -100.0f : -120.0f);
            }
            glPolygonOffset(factor, -2.0f);
            glEnable(GL_POLYGON_OFFSET_FILL);
        } else {
            glPolygonOffset(0.0f, 0.0f);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }

    ShaderProgram* prg = mCurrentShaderProgram;
    if (prg != nullptr) {
        // Uniforms go to the program in use, so mCurrentShaderProgram must be that one. GL ignores
        // location -1, so a program without one of these uniforms needs no check.
        glUniform1f(prg->prim_depth_location, mCurrentPrimDepth);
        if (prg->usedTextures[0] || prg->usedTextures[1]) {
            GLint filtering[2];
            GLint width[2];
            GLint height[2];
            for (int i = 0; i < 2; i++) {
                const GLuint name = mCurrentTextureIds[i];
                // An unknown name yields zeros for size and filtering instead of a read past the
                // table. Both tiles are filled in even if the program uses one, as the uniforms
                // are arrays of two.
                const TextureInfo info = name < textures.size() ? textures[name] : TextureInfo{};
                filtering[i] = info.filtering;
                width[i] = info.width;
                height[i] = info.height;
            }
            glUniform1iv(prg->texture_filtering_location, 2, filtering);
            glUniform1iv(prg->texture_width_location, 2, width);
            glUniform1iv(prg->texture_height_location, 2, height);
        }
    }
    mPrimDepthDirty = false;

    // Giving the buffer a new store for each draw lets the driver keep the old one for draws still
    // pending, rather than wait for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buf_vbo_len * sizeof(float)), buf_vbo, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(3 * buf_vbo_num_tris));
}

void GfxRenderingAPIOGL::OnResize() {}

void GfxRenderingAPIOGL::StartFrame() {
    mFrameCount++;
}

void GfxRenderingAPIOGL::EndFrame() {
    if (BackendEnv::GlCheck()) {
        // Bounded: a lost context keeps reporting an error.
        int taken = 0;
        // Each glGetError call takes one error, so the loop drains the rest even after printing
        // stops: 25 errors in the first frame print 20 lines and leave none for the next.
        for (GLenum error = glGetError(); error != GL_NO_ERROR && taken < 1024; error = glGetError(), taken++) {
            if (mGlErrorsPrinted < kMaxGlErrorLines) {
                std::fprintf(stderr, "[gl] error 0x%04x\n", error);
                mGlErrorsPrinted++;
            }
        }
    }
    glFlush();
}

void GfxRenderingAPIOGL::FinishRender() {}

// Null for an id outside the table. The pointer goes into a vector, so it must not be kept across
// calls that add framebuffers.
const FramebufferOGL* GfxRenderingAPIOGL::Framebuffer(int fb_id) const {
    return fb_id >= 0 && static_cast<size_t>(fb_id) < mFrameBuffers.size() ? &mFrameBuffers[fb_id] : nullptr;
}

// Null for names beyond the table; a name inside it that was never set up gives zeros. NewTexture
// and other calls may grow the table and invalidate the pointer.
const TextureInfo* GfxRenderingAPIOGL::Texture(uint32_t name) const {
    return name < textures.size() ? &textures[name] : nullptr;
}

} // namespace Rastra
