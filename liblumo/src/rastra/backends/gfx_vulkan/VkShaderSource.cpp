/*
 * Produces the GLSL of a combiner shader from a template and turns GLSL into SPIR-V through a disk
 * cache. BuildShaderSource fills the template for one stage; CompileGlslToSpirv takes such text,
 * looks for a stored module under its key, and compiles only if none passes the checks. Key and
 * digest are built from the same four parts: source, stage, glslang version and profile tag.
 * Whatever else changes the compiled result has to be reflected in one of them, or old modules
 * keep being used. Two atomic counters record cache hits and compilations.
 */
#include "rastra/backends/common/CombinerTemplateItems.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/resource/type/Shader.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/Crc64.h"

#include "shardel/Processor.h"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>
#include <glslang/build_info.h>
#include <spdlog/spdlog.h>
#include <spirv-tools/libspirv.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <stdexcept>

namespace Rastra {

// Atomic, so that threads compiling at the same time lose no counts.
std::atomic<int> sSpirvCacheHits{0};
std::atomic<int> sSpirvCompiles{0};

namespace {

constexpr const char* kTemplate = "shaders/vulkan/default.shader.glsl";
// Part of every cache key and digest. It has to change along with the targets or options in
// Compile, because nothing else tells older entries apart.
constexpr const char* kProfileTag = "vulkan1.1-spv1.3-default-v1";
// The first word of every SPIR-V module; one stored in the other byte order does not match it.
constexpr uint32_t kSpirvMagic = 0x07230203;

// Index 0 takes 1, 2 and 3 and index 1 takes 4, 5 and 6, so no number occurs twice. Both stages
// are built with the same numbers.
const int kLocTex[2] = {1, 4};
const int kLocClamp[2][2] = {{2, 3}, {5, 6}};

// Damaged SPIR-V reaching the driver can fail module or pipeline creation, or worse.
bool IsValidSpirv(const std::vector<uint32_t>& words) {
    // The environment must match the Vulkan 1.1 target in Compile. If the validator itself cannot
    // be set up, the module counts as invalid and is compiled anew.
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    return tools.IsValid() && tools.Validate(words);
}

std::string GlslangVersion() {
    return std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
           std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR;
}

// A cache entry begins with a digest of what its key is made of, by a second hash independent of the key's.
constexpr size_t kSourceDigestSize = 8;

uint64_t SourceDigest(const std::string& source, bool vertex) {
    std::string material = source;
    for (const std::string& part :
         {std::string(vertex ? "vertex" : "fragment"), GlslangVersion(), std::string(kProfileTag)}) {
        // The zero byte marks where each part ends, so text moving from one part to the next
        // changes the digest.
        material += '\0';
        material += part;
    }
    return crc64(material.data(), static_cast<uint32_t>(material.size()));
}

// Numbers start at 1, like the line numbers in the compiler's messages, so an error can be looked
// up in the generated text.
void PrintNumbered(const std::string& source) {
    std::istringstream lines(source);
    int number = 1;
    for (std::string line; std::getline(lines, line); number++) {
        std::fprintf(stderr, "%4d| %s\n", number, line.c_str());
    }
}

// Returns an empty vector on each failure, which is what the caller tests for. glslang must have
// been initialised for the process beforehand.
std::vector<uint32_t> Compile(const std::string& source, bool vertex) {
    const char* stageName = vertex ? "vertex" : "fragment";
    const glslang_stage_t stage = vertex ? GLSLANG_STAGE_VERTEX : GLSLANG_STAGE_FRAGMENT;
    glslang_input_t input{};
    input.language = GLSLANG_SOURCE_GLSL;
    input.stage = stage;
    input.client = GLSLANG_CLIENT_VULKAN;
    input.client_version = GLSLANG_TARGET_VULKAN_1_1;
    input.target_language = GLSLANG_TARGET_SPV;
    input.target_language_version = GLSLANG_TARGET_SPV_1_3;
    input.code = source.c_str();
    // Applies only to source without a #version line, since forcing the default is turned off
    // below.
    input.default_version = 450;
    input.default_profile = GLSLANG_NO_PROFILE;
    input.force_default_version_and_profile = 0;
    input.forward_compatible = 0;
    input.messages = GLSLANG_MSG_DEFAULT_BIT;
    input.resource = glslang_default_resource();

    std::vector<uint32_t> words;
    glslang_shader_t* shader = glslang_shader_create(&input);
    if (shader == nullptr) {
        return words;
    }
    // Parsing works on the preprocessed text, so the order is fixed, and a failed preprocess skips
    // the parse. The log belongs to the shader and has to be read before the delete.
    if (glslang_shader_preprocess(shader, &input) == 0 || glslang_shader_parse(shader, &input) == 0) {
        SPDLOG_ERROR("Vulkan: {} shader compilation failed: {}", stageName, glslang_shader_get_info_log(shader));
        glslang_shader_delete(shader);
        return words;
    }
    glslang_program_t* program = glslang_program_create();
    glslang_program_add_shader(program, shader);
    if (glslang_program_link(program, GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT) == 0) {
        SPDLOG_ERROR("Vulkan: {} shader link failed: {}", stageName, glslang_program_get_info_log(program));
    } else {
        glslang_program_SPIRV_generate(program, stage);
        // The size is counted in 32-bit words, not bytes, and so fits the vector directly.
        words.resize(glslang_program_SPIRV_get_size(program));
        glslang_program_SPIRV_get(program, words.data());
    }
    // glslang requires a linked program to be destroyed before the shaders in it.
    glslang_program_delete(program);
    glslang_shader_delete(shader);
    return words;
}

} // namespace

int SpirvCacheHits() {
    return sSpirvCacheHits.load();
}

int SpirvCompiles() {
    return sSpirvCompiles.load();
}

uint64_t SpirvCacheKey(const std::string& source, bool vertex) {
    // The glslang version is included so that an updated compiler does not pick up modules made by
    // the earlier one.
    return ShaderDiskCache::Hash({source, vertex ? "vertex" : "fragment", GlslangVersion(), kProfileTag});
}

std::vector<char> SpirvCachePayload(const std::string& source, bool vertex, const std::vector<uint32_t>& words) {
    // Eight bytes of little-endian digest come first, then the words as they lie in memory: a
    // module of 100 words makes 408 bytes. CompileGlslToSpirv reads back this same layout.
    std::vector<char> payload(kSourceDigestSize + words.size() * sizeof(uint32_t));
    Lumo::StoreLe64(payload.data(), SourceDigest(source, vertex));
    std::memcpy(payload.data() + kSourceDigestSize, words.data(), words.size() * sizeof(uint32_t));
    return payload;
}

// An empty result means the compilation failed. Nothing is stored then, so a later call with the
// same source compiles again.
std::vector<uint32_t> CompileGlslToSpirv(const ShaderDiskCache& cache, const std::string& source, bool vertex) {
    const uint64_t key = SpirvCacheKey(source, vertex);
    const std::vector<char> payload = cache.Load(key);
    // An empty or too short payload gives 0 and goes straight to compilation without a warning.
    const size_t wordBytes = payload.size() >= kSourceDigestSize ? payload.size() - kSourceDigestSize : 0;
    if (payload.size() >= kSourceDigestSize && Lumo::LoadLe64(payload.data()) != SourceDigest(source, vertex)) {
        // The header proves only that the file is what was stored under this key; the digest shows that it was
        // stored for this very source. Another shader's module would fail the pipeline, and Vulkan with it.
        SPDLOG_WARN("Vulkan: the cached SPIR-V {:016x} is not the module of its source; compiling it again", key);
    } else if (wordBytes >= 20 && wordBytes % 4 == 0) {
        // The 20 bytes tested above are the five-word SPIR-V header, so words 0, 3 and 4 can be
        // read.
        std::vector<uint32_t> words(wordBytes / 4);
        std::memcpy(words.data(), payload.data() + kSourceDigestSize, wordBytes);
        // The cheap header checks run before the full validator: word 3 is the id bound, which
        // cannot be 0, and word 4 is reserved as 0.
        if (words[0] == kSpirvMagic && words[3] != 0 && words[4] == 0 && IsValidSpirv(words)) {
            // Counted only after all checks, so a rejected entry shows up as a compilation
            // instead.
            sSpirvCacheHits++;
            return words;
        }
        // The checksum only proves the file is what was stored; a module the driver would refuse is rebuilt and
        // stored again instead of failing the backend.
        SPDLOG_WARN("Vulkan: the cached SPIR-V {:016x} is not a valid module; compiling it again", key);
    }
    sSpirvCompiles++;
    std::vector<uint32_t> words = Compile(source, vertex);
    if (words.empty()) {
        // The compiler's message refers to generated text that exists in no file, so the text is
        // printed with it.
        PrintNumbered(source);
    } else {
        const std::vector<char> entry = SpirvCachePayload(source, vertex, words);
        // Uses the key of the lookup, so a rejected entry is replaced by the new module.
        cache.Store(key, entry.data(), entry.size());
    }
    return words;
}

std::string VkPipelineRecord::BuildShaderSource(const CCFeatures& f, bool vertex, bool threePoint, bool srgb) const {
    // A second colour output needs both the device feature and a shader that uses alpha. The
    // template gets the answer as two opposite switches, dual_out and single_out.
    const bool dualOut = mDev.mHasDualSrcBlend && f.opt_alpha;
    shardel::ContextItems items = {
        {"VERTEX_SHADER", std::int32_t{vertex ? 1 : 0}},
        {"loc_tex", TemplateArrayView(&kLocTex[0], {2})},
        {"loc_clamp", TemplateArrayView(&kLocClamp[0][0], {2, 2})},
        {"dual_out", std::int32_t{dualOut ? 1 : 0}},
        {"single_out", std::int32_t{dualOut ? 0 : 1}},
    };
    AddCombinerTemplateItems(items, f, threePoint, srgb);
    // The exchange comes last, so the flag is set only once a custom shader is really met; it
    // returns the old value, which limits the warning to one.
    if (mCustomShaderName && mCustomShaderName(f.shader_id) != nullptr &&
        !VulkanRecord().customShaderWarned.exchange(true)) {
        SPDLOG_WARN("Vulkan: custom shaders are not supported, drawing with the default shader");
    }
    std::shared_ptr<Lumo::Shader> resource;
    if (gVulkan.templateSource) {
        auto initData = std::make_shared<Lumo::ResourceInitData>();
        initData->Type = static_cast<uint32_t>(Lumo::ResourceType::Shader);
        initData->ResourceVersion = 0;
        initData->Id = 0;
        // The cast gives null when the loaded resource is not a shader, so the check below covers
        // a missing source, a failed load and a wrong type alike.
        resource =
            std::dynamic_pointer_cast<Lumo::Shader>(gVulkan.templateSource->LoadResource(kTemplate, true, initData));
    }
    if (!resource) {
        SPDLOG_CRITICAL("Vulkan: shaders/vulkan/default.shader.glsl is missing from the kz2");
        std::abort();
    }
    shardel::Processor processor;
    processor.populate(items);
    processor.load(resource->Data);
    return processor.process();
}

} // namespace Rastra
