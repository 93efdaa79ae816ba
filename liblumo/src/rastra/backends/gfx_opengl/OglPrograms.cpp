/*
 * Turns pairs of shader ids into linked GL programs and switches between them.
 * CreateAndLoadNewShader generates the source, tries the disk cache of driver binaries, and
 * compiles and stores a program only on a miss. The resulting record in mShaderProgramPool holds
 * the attribute layout and uniform locations that LoadShader uses to set up GL. mLastLoadedShader
 * names the record whose vertex arrays are enabled, while mCurrentShaderProgram is the one last
 * asked for; UnloadShader and ClearShaderCache depend on the first being right.
 */
#include "lumo/utils/RegularFile.h"
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Rastra {

namespace {

constexpr int kInfoLogMax = 1024;

// Does nothing unless a folder is set. The file name is both ids as 16 hex digits each, so
// building the same pair again overwrites its file.
void DumpShaders(uint64_t id0, uint64_t id1, const std::string& vs, const std::string& fs) {
    const std::string folder = BackendEnv::GlDumpShaders();
    if (folder.empty()) {
        return;
    }
    const std::string path = fmt::format("{}/{:016x}_{:016x}.glsl", folder, id0, id1);
    if (path.size() > 1023) {
        return;
    }
    if (std::FILE* file = Lumo::RegularFile::OpenStream(path, "w")) {
        std::fprintf(file, "// vertex\n%s\n// fragment\n%s\n", vs.c_str(), fs.c_str());
        std::fclose(file);
    }
}

// A compile error prints the log, cut to kInfoLogMax, and ends the process, so callers need no
// failure check.
GLuint CompileStage(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[kInfoLogMax];
        GLsizei written = 0;
        glGetShaderInfoLog(shader, kInfoLogMax, &written, log);
        if (stage == GL_FRAGMENT_SHADER) {
            std::fprintf(stderr, "Fragment shader compilation failed\n");
        }
        std::fprintf(stderr, "%.*s\n", static_cast<int>(written), log);
        std::abort();
    }
    return shader;
}

void DrainGlErrors() {
    // The count is bounded so that a context which keeps reporting errors cannot hold the loop
    // forever.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
}

} // namespace

// The text depends on the sRGB and filter modes as well as the features, so programs built before
// such a change do not reflect it.
std::string GfxRenderingAPIOGL::BuildFsShader(const CCFeatures& cc_features) {
    return BuildFsShaderText(cc_features, mSrgbMode, mCurrentFilterMode == FilteringMode::FILTER_THREE_POINT,
                             CustomShaderName(cc_features.shader_id));
}

GLuint GfxRenderingAPIOGL::CompileProgram(const std::string& vs_buf, const std::string& fs_buf, bool dualSource) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vs_buf);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fs_buf);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Output bindings and the retrievable hint take effect at link time, so both have to be set
    // before glLinkProgram.
    if (dualSource) {
        glBindFragDataLocationIndexed(program, 0, 0, "vOutColor");
        glBindFragDataLocationIndexed(program, 0, 1, "vOutColor1");
    }
    if (mProgramBinaries) {
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    }
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[kInfoLogMax];
        GLsizei written = 0;
        glGetProgramInfoLog(program, kInfoLogMax, &written, log);
        std::fprintf(stderr, "Shader program link failed\n%.*s\nfragment shader:\n%s\n", static_cast<int>(written), log,
                     fs_buf.c_str());
        std::abort();
    }
    // The linked program no longer needs its stages; once detached, deleting them frees them at
    // once.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// Returns 0 for every kind of miss, which tells the caller to compile. An entry is a 4-byte format
// followed by the binary, so fewer than 5 bytes cannot hold a program.
GLuint GfxRenderingAPIOGL::LoadProgramBinary(uint64_t key) {
    if (!mProgramBinaries) {
        return 0;
    }
    const std::vector<char> entry = mShaderCache.Load(key);
    if (entry.size() < 5) {
        return 0;
    }
    uint32_t format = 0;
    std::memcpy(&format, entry.data(), sizeof(format));
    // A file from another driver or a damaged one: never hand GL a format it did not list.
    bool known = false;
    for (GLint f : mProgramBinaryFormats) {
        known = known || static_cast<uint32_t>(f) == format;
    }
    if (!known) {
        return 0;
    }
    const GLuint program = glCreateProgram();
    glProgramBinary(program, static_cast<GLenum>(format), entry.data() + 4, static_cast<GLsizei>(entry.size() - 4));
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // The driver may refuse a binary even in a listed format. The errors this can raise are
    // drained so that a later glGetError does not report them.
    if (ok != GL_TRUE) {
        glDeleteProgram(program);
        DrainGlErrors();
        return 0;
    }
    return program;
}

void GfxRenderingAPIOGL::StoreProgramBinary(uint64_t key, GLuint program) {
    if (!mProgramBinaries) {
        return;
    }
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) {
        return;
    }
    std::vector<char> blob(4 + static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, blob.data() + 4);
    if (written <= 0) {
        return;
    }
    const uint32_t format32 = format;
    std::memcpy(blob.data(), &format32, sizeof(format32));
    // Stores the byte count GL actually wrote, which may be less than the length it announced,
    // plus the 4 format bytes that LoadProgramBinary reads first.
    mShaderCache.Store(key, blob.data(), 4 + static_cast<size_t>(written));
}

ShaderProgram* GfxRenderingAPIOGL::CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) {
    CCFeatures f;
    gfx_cc_get_features(shader_id0, shader_id1, &f);
    const std::string fs = BuildFsShader(f);
    const std::string vs = BuildVsShader(f, CustomShaderName(f.shader_id));
    DumpShaders(shader_id0, shader_id1, vs, fs);

    const bool dual = DualSource() && f.opt_alpha;
    // The key covers all that shapes the binary: driver, both texts and the output mode. The mode
    // is listed separately because it changes the bindings made at link time.
    const uint64_t key = ShaderDiskCache::Hash({mDriverIdentity, vs, fs, dual ? "dual" : "single"});
    GLuint program = LoadProgramBinary(key);
    if (program != 0) {
        mProgramBinaryHits++;
    } else {
        program = CompileProgram(vs, fs, dual);
        StoreProgramBinary(key, program);
        mProgramCompiles++;
    }

    ShaderProgram& prg = mShaderProgramPool[{shader_id0, shader_id1}];
    prg = ShaderProgram{};
    size_t n = 0;
    // Call order is the vertex layout: LoadShader adds up these sizes to find each offset, so the
    // order must match how vertices are written.
    auto attrib = [&](const std::string& name, uint8_t size) {
        prg.attribLocations[n] = glGetAttribLocation(program, name.c_str());
        prg.attribSizes[n] = size;
        n++;
    };
    attrib("aVtxPos", 4);
    for (int i = 0; i < 2; i++) {
        if (!f.usedTextures[i]) {
            continue;
        }
        attrib(fmt::format("aTexCoord{}", i), 2);
        if (f.clamp[i][0]) {
            attrib(fmt::format("aTexClamp{}{}", "S", i), 1);
        }
        if (f.clamp[i][1]) {
            attrib(fmt::format("aTexClamp{}{}", "T", i), 1);
        }
    }
    if (f.opt_fog) {
        attrib("aFog", 4);
    }
    if (f.opt_grayscale) {
        attrib("aGrayscaleColor", 4);
    }
    for (int i = 1; i <= f.numInputs; i++) {
        attrib(fmt::format("aInput{}", i), f.opt_alpha ? 4 : 3);
    }
    prg.numAttribs = static_cast<uint8_t>(n);
    prg.openglProgramId = program;
    prg.numInputs = static_cast<uint8_t>(f.numInputs);
    prg.usedTextures[0] = f.usedTextures[0];
    prg.usedTextures[1] = f.usedTextures[1];
    prg.usedTextures[2] = f.used_masks[0];
    prg.usedTextures[3] = f.used_masks[1];
    prg.usedTextures[4] = f.used_blend[0];
    prg.usedTextures[5] = f.used_blend[1];
    // Taken from shared state, which must still hold this shader's floats per vertex; it becomes
    // the stride.
    prg.numFloats = static_cast<uint8_t>(gOpenGL.numFloats);
    prg.frameCountLocation = glGetUniformLocation(program, "frame_count");
    prg.noiseScaleLocation = glGetUniformLocation(program, "noise_scale");
    prg.prim_depth_location = glGetUniformLocation(program, "prim_depth");
    prg.texture_width_location = glGetUniformLocation(program, "texture_width");
    prg.texture_height_location = glGetUniformLocation(program, "texture_height");
    prg.texture_filtering_location = glGetUniformLocation(program, "texture_filtering");

    // The record may sit where a loaded program was before: set its GL state up again.
    if (mLastLoadedShader == &prg) {
        mLastLoadedShader = nullptr;
    }
    // Also makes the program current, which the glUniform1i calls below need. Samplers keep their
    // unit from then on, so they are set just once.
    LoadShader(&prg);
    static const char* const kSamplers[6] = {"uTex0", "uTex1", "uTexMask0", "uTexMask1", "uTexBlend0", "uTexBlend1"};
    for (int unit = 0; unit < 6; unit++) {
        if (prg.usedTextures[unit]) {
            glUniform1i(glGetUniformLocation(program, kSamplers[unit]), unit);
        }
    }
    return &prg;
}

// Gives null for a pair not built yet. A returned pointer is good only until ClearShaderCache.
ShaderProgram* GfxRenderingAPIOGL::LookupShader(uint64_t shader_id0, uint64_t shader_id1) {
    const auto it = mShaderProgramPool.find({shader_id0, shader_id1});
    return it == mShaderProgramPool.end() ? nullptr : &it->second;
}

void GfxRenderingAPIOGL::ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) {
    *numInputs = prg != nullptr ? prg->numInputs : 0;
    usedTextures[0] = prg != nullptr && prg->usedTextures[0];
    usedTextures[1] = prg != nullptr && prg->usedTextures[1];
}

void GfxRenderingAPIOGL::SetUniforms(ShaderProgram* prg) {
    glUniform1i(prg->frameCountLocation, static_cast<GLint>(mFrameCount));
    glUniform1f(prg->noiseScaleLocation, mCurrentNoiseScale);
}

// Null is only recorded, leaving GL as it was. For a shader already loaded the array setup is
// skipped, but the uniforms are sent again because the frame count and noise scale may have
// changed. Callers switching shaders should unload the old one first, since its arrays are not
// disabled here.
void GfxRenderingAPIOGL::LoadShader(ShaderProgram* new_prg) {
    mCurrentShaderProgram = new_prg;
    if (new_prg == nullptr) {
        return;
    }
    if (new_prg != mLastLoadedShader) {
        glUseProgram(new_prg->openglProgramId);
        size_t offset = 0;
        for (int i = 0; i < new_prg->numAttribs; i++) {
            const GLint location = new_prg->attribLocations[i];
            if (location != -1) {
                glEnableVertexAttribArray(static_cast<GLuint>(location));
                glVertexAttribPointer(static_cast<GLuint>(location), new_prg->attribSizes[i], GL_FLOAT, GL_FALSE,
                                      static_cast<GLsizei>(new_prg->numFloats * sizeof(float)),
                                      reinterpret_cast<const void*>(offset * sizeof(float)));
            }
            // Moves on even for an attribute the linker dropped, because its floats are still in
            // the vertex. After a 4-float position and a 2-float coordinate the next one starts at
            // float 6, byte 24.
            offset += new_prg->attribSizes[i];
        }
        mLastLoadedShader = new_prg;
    }
    SetUniforms(new_prg);
}

// Ignores a shader that is not the loaded one, whose arrays are not the ones enabled. Clearing
// mLastLoadedShader forces full setup at the next load.
void GfxRenderingAPIOGL::UnloadShader(ShaderProgram* old_prg) {
    if (old_prg == nullptr || old_prg != mLastLoadedShader) {
        return;
    }
    for (int i = 0; i < old_prg->numAttribs; i++) {
        if (old_prg->attribLocations[i] != -1) {
            glDisableVertexAttribArray(static_cast<GLuint>(old_prg->attribLocations[i]));
        }
    }
    mLastLoadedShader = nullptr;
}

// Deletes the pooled programs and their records, so pointers from LookupShader or
// CreateAndLoadNewShader must not be used afterwards. Binaries on disk are not touched here.
void GfxRenderingAPIOGL::ClearShaderCache() {
    // A program still in use keeps its arrays enabled; switch them off before the records go.
    UnloadShader(mLastLoadedShader);
    for (auto& [ids, prg] : mShaderProgramPool) {
        glDeleteProgram(prg.openglProgramId);
    }
    mShaderProgramPool.clear();
    mCurrentShaderProgram = nullptr;
    mLastLoadedShader = nullptr;
}

std::string GfxRenderingAPIOGL::ShaderCacheStats() {
    return fmt::format("program binary cache {}: {} loaded, {} compiled",
                       mProgramBinaries ? "on" : "not supported by this driver", mProgramBinaryHits, mProgramCompiles);
}

} // namespace Rastra
