/*
 * Turns a pair of shader ids into compiled modules and a vertex layout, and keeps the results in
 * mShaderProgramPool. After a failed LookupProgram comes CreateProgram, which takes over a
 * matching program built ahead or calls BuildProgram, then makes the result current.
 * MarkProgramsForDeletion only flags entries; LookupProgram retires a flagged one when it is next
 * asked for. Handles a recorded frame may still use go through DestroyShaderProgram to the current
 * frame slot's garbage, while DestroyBuiltProgram destroys at once.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace Rastra {

namespace {

// Indexed by the number of float components, 1 to 4; entry 0 is a filler.
constexpr VkFormat kAttributeFormats[5] = {VK_FORMAT_UNDEFINED, VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT,
                                           VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT};

void DumpSources(uint64_t id0, uint64_t id1, const std::string& vs, const std::string& fs) {
    const std::string folder = VulkanEnv::DumpShaders();
    if (folder.empty()) {
        return;
    }
    char path[1024];
    const int n = std::snprintf(path, sizeof(path), "%s/%016llx_%016llx.glsl", folder.c_str(),
                                static_cast<unsigned long long>(id0), static_cast<unsigned long long>(id1));
    // snprintf returns the length it wanted to write, so a result at or above the buffer size
    // means a cut-off path, and nothing is dumped.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(path)) {
        return;
    }
    if (std::FILE* file = Lumo::RegularFile::OpenStream(path, "w")) {
        std::fprintf(file, "// vertex\n%s\n// fragment\n%s\n", vs.c_str(), fs.c_str());
        std::fclose(file);
    }
}

} // namespace

// Attributes are packed in the order they are added, and the vertex data must follow the same
// order. With texture 0, its first clamp and fog, the offsets are 0, 16, 24 and 28 bytes, and
// numFloats is 4 + 2 + 1 + 4 = 11.
BuiltProgramVK VkPipelineRecord::BuildProgram(uint64_t shader_id0, uint64_t shader_id1, bool threePoint, bool srgb) {
    CCFeatures f{};
    gfx_cc_get_features(shader_id0, shader_id1, &f);
    BuiltProgramVK built;
    uint32_t offset = 0;
    auto attrib = [&](uint32_t location, uint32_t components) {
        built.attribs[built.attribCount++] = {location, 0, kAttributeFormats[components], offset};
        offset += components * 4;
    };
    attrib(0, 4);
    for (int i = 0; i < 2; i++) {
        if (!f.usedTextures[i]) {
            continue;
        }
        // Each texture owns three fixed locations, 1 to 3 or 4 to 6, so a missing clamp leaves a
        // gap in the locations but none in the packed data.
        const uint32_t base = i == 0 ? 1 : 4;
        attrib(base, 2);
        if (f.clamp[i][0]) {
            attrib(base + 1, 1);
        }
        if (f.clamp[i][1]) {
            attrib(base + 2, 1);
        }
    }
    if (f.opt_fog) {
        attrib(7, 4);
    }
    if (f.opt_grayscale) {
        attrib(8, 4);
    }
    // Inputs start at location 9, after fog at 7 and grayscale at 8. They carry a fourth component
    // only when the combiner uses alpha.
    for (int n = 1; n <= f.numInputs; n++) {
        attrib(8 + static_cast<uint32_t>(n), f.opt_alpha ? 4 : 3);
    }
    built.numFloats = static_cast<uint8_t>(offset / 4);
    built.useAlphaBlend = f.opt_alpha;
    built.threePoint = threePoint;
    built.srgb = srgb;

    const std::string vs = BuildShaderSource(f, true, threePoint, srgb);
    const std::string fs = BuildShaderSource(f, false, threePoint, srgb);
    DumpSources(shader_id0, shader_id1, vs, fs);
    const std::vector<uint32_t> vsWords = CompileGlslToSpirv(mShaderCache, vs, true);
    const std::vector<uint32_t> fsWords = CompileGlslToSpirv(mShaderCache, fs, false);
    // The result still has its layout and modes but null modules. CreateProgram stores it like any
    // other, so a broken shader is not compiled again on each lookup.
    if (vsWords.empty() || fsWords.empty()) {
        SPDLOG_ERROR("Vulkan: shader {:016x}/{:016x} does not compile, its draws are skipped", shader_id0, shader_id1);
        return built;
    }
    built.vs = VkBuild::ShaderModule(mDev.mDevice, vsWords);
    built.fs = VkBuild::ShaderModule(mDev.mDevice, fsWords);
    if (built.vs == VK_NULL_HANDLE || built.fs == VK_NULL_HANDLE) {
        // Both or neither: a program with one module would reach pipeline creation half-made.
        DestroyBuiltProgram(built);
    }
    return built;
}

// Destroys at once, so it is only for programs no submitted or recorded work refers to, such as a
// prebuilt one that was never used.
void VkPipelineRecord::DestroyBuiltProgram(BuiltProgramVK& built) {
    for (auto& [slot, pipeline] : built.pipelines) {
        if (pipeline != VK_NULL_HANDLE) {
            vkDestroyPipeline(mDev.mDevice, pipeline, nullptr);
        }
    }
    built.pipelines.clear();
    if (built.vs != VK_NULL_HANDLE) {
        vkDestroyShaderModule(mDev.mDevice, built.vs, nullptr);
    }
    if (built.fs != VK_NULL_HANDLE) {
        vkDestroyShaderModule(mDev.mDevice, built.fs, nullptr);
    }
    built.vs = VK_NULL_HANDLE;
    built.fs = VK_NULL_HANDLE;
}

// Queues the pipelines and modules in the current slot instead of destroying them, because
// recorded commands may still refer to them.
void VkPipelineRecord::DestroyShaderProgram(ShaderProgramVK& program) {
    VkFrameSlot& slot = mFrame.Current();
    for (auto& [key, pipeline] : program.built.pipelines) {
        if (pipeline != VK_NULL_HANDLE) {
            slot.garbagePipelines.push_back(pipeline);
        }
    }
    program.built.pipelines.clear();
    for (VkShaderModule* module : {&program.built.vs, &program.built.fs}) {
        if (*module != VK_NULL_HANDLE) {
            slot.garbageModules.push_back(*module);
        }
        *module = VK_NULL_HANDLE;
    }
    // No framebuffer may go on remembering a retired pipeline: a later one could get the same
    // handle value and be taken for already bound.
    for (FramebufferVK& fb : mRes.mFramebuffers) {
        fb.mLastPipeline = VK_NULL_HANDLE;
        fb.mLastDepthState = ~0u;
    }
}

ShaderProgramVK* VkPipelineRecord::LookupProgram(uint64_t shader_id0, uint64_t shader_id1) {
    const auto it = mShaderProgramPool.find({shader_id0, shader_id1});
    if (it == mShaderProgramPool.end()) {
        return nullptr;
    }
    if (!it->second.markedForDeletion) {
        return &it->second;
    }
    DestroyShaderProgram(it->second);
    // The entry is about to be erased, so the current program must not keep pointing at it.
    if (mShaderProgram == &it->second) {
        mShaderProgram = nullptr;
    }
    mShaderProgramPool.erase(it);
    return nullptr;
}

ShaderProgramVK& VkPipelineRecord::CreateProgram(uint64_t shader_id0, uint64_t shader_id1, bool threePoint, bool srgb) {
    const auto start = Lumo::MonotonicClock::now();
    const std::pair<uint64_t, uint64_t> ids{shader_id0, shader_id1};
    std::optional<BuiltProgramVK> prebuilt;
    {
        std::unique_lock lock(mPrebuildMutex);
        // If these ids are being built ahead right now, waiting for that result avoids compiling
        // the same shader twice.
        mPrebuildCond.wait(lock, [&] { return mPrebuilding.count(ids) == 0; });
        if (const auto it = mPrebuilt.find(ids); it != mPrebuilt.end()) {
            prebuilt = std::move(it->second);
            mPrebuilt.erase(it);
        } else {
            // Noted under the same lock as the failed search, so the prebuild side can see that
            // these ids are being handled here.
            mPrebuildSkip.insert(ids);
        }
    }
    BuiltProgramVK built;
    bool usedPrebuilt = false;
    if (prebuilt && prebuilt->threePoint == threePoint && prebuilt->srgb == srgb) {
        built = std::move(*prebuilt);
        usedPrebuilt = true;
    } else {
        // Built for another filter or sRGB mode, so its shader source differs. It never reached
        // the pool and can be destroyed directly.
        if (prebuilt) {
            DestroyBuiltProgram(*prebuilt);
        }
        built = BuildProgram(shader_id0, shader_id1, threePoint, srgb);
    }
    CCFeatures f{};
    gfx_cc_get_features(shader_id0, shader_id1, &f);
    // The interpreter asks only after a failed lookup; an entry left behind is replaced whole.
    if (const auto old = mShaderProgramPool.find(ids); old != mShaderProgramPool.end()) {
        DestroyShaderProgram(old->second);
        mShaderProgramPool.erase(old);
    }
    ShaderProgramVK& program = mShaderProgramPool[ids];
    program.shader_id0 = shader_id0;
    program.shader_id1 = shader_id1;
    program.numInputs = static_cast<uint8_t>(f.numInputs);
    program.usedTextures[0] = f.usedTextures[0];
    program.usedTextures[1] = f.usedTextures[1];
    program.usedTextures[2] = f.used_masks[0];
    program.usedTextures[3] = f.used_masks[1];
    program.usedTextures[4] = f.used_blend[0];
    program.usedTextures[5] = f.used_blend[1];
    program.markedForDeletion = false;
    program.built = std::move(built);
    // Also replaces any pointer to the old entry erased above.
    mShaderProgram = &program;
    VkStats& stat = VkStat();
    stat.programs++;
    if (usedPrebuilt) {
        stat.prebuiltPrograms++;
    }
    // The time includes any wait for a prebuild, not just compiling.
    stat.programMs += std::chrono::duration<double, std::milli>(Lumo::MonotonicClock::now() - start).count();
    return program;
}

void VkPipelineRecord::MarkProgramsForDeletion() {
    for (auto& [ids, program] : mShaderProgramPool) {
        program.markedForDeletion = true;
    }
}

size_t VkPipelineRecord::ProgramCount() const {
    size_t live = 0;
    for (const auto& [ids, program] : mShaderProgramPool) {
        live += program.markedForDeletion ? 0 : 1;
    }
    return live;
}

} // namespace Rastra
