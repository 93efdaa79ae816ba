#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/interpreter/Interpreter.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/resource/type/Shader.h"

#include "shardel/Processor.h"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>
#include <glslang/build_info.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <stdexcept>

namespace Rastra {

extern std::shared_ptr<Lumo::ResourceManager> sVKResourceManager;

namespace {

constexpr const char* kTemplate = "shaders/vulkan/default.shader.glsl";
constexpr const char* kProfileTag = "vulkan1.1-spv1.3-default-v1";
constexpr uint32_t kSpirvMagic = 0x07230203;

std::atomic<int> sSpirvCacheHits{0};
std::atomic<int> sSpirvCompiles{0};
bool sCustomShaderWarned = false;

const int kLocTex[2] = {1, 4};
const int kLocClamp[2][2] = {{2, 3}, {5, 6}};

shardel::ContextTypes HostAppendFormula(shardel::Processor&, std::span<const shardel::ContextTypes> args) {
    const auto& table = std::get<shardel::MTDArray<int>>(args[0]);
    if (table.dimensions.size() != 2 || table.dimensions[0] != 2 || table.dimensions[1] != 4) {
        throw std::invalid_argument("append_formula needs a cycle's 2 x 4 input table");
    }
    int c[2][4];
    for (int row = 0; row < 2; row++) {
        for (int k = 0; k < 4; k++) {
            c[row][k] = table.at(row, k);
        }
    }
    auto flag = [&](size_t i) { return shardel::IsTrue(args[i]); };
    return AppendFormula(c, flag(1), flag(2), flag(3), flag(4), flag(5), flag(6), flag(7));
}

template <typename T> shardel::MTDArray<T> View(const T* first, std::vector<std::uint64_t> dimensions) {
    return shardel::MTDArray<T>{reinterpret_cast<std::uintptr_t>(first), std::move(dimensions)};
}

std::string GlslangVersion() {
    return std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
           std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR;
}

void PrintNumbered(const std::string& source) {
    std::istringstream lines(source);
    int number = 1;
    for (std::string line; std::getline(lines, line); number++) {
        std::fprintf(stderr, "%4d| %s\n", number, line.c_str());
    }
}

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
        words.resize(glslang_program_SPIRV_get_size(program));
        glslang_program_SPIRV_get(program, words.data());
    }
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

std::vector<uint32_t> CompileGlslToSpirv(const ShaderDiskCache& cache, const std::string& source, bool vertex) {
    const uint64_t key = ShaderDiskCache::Hash({source, vertex ? "vertex" : "fragment", GlslangVersion(), kProfileTag});
    const std::vector<char> payload = cache.Load(key);
    if (payload.size() >= 20 && payload.size() % 4 == 0) {
        sSpirvCacheHits++;
        std::vector<uint32_t> words(payload.size() / 4);
        std::memcpy(words.data(), payload.data(), payload.size());
        if (words[0] == kSpirvMagic && words[3] != 0 && words[4] == 0) {
            return words;
        }
    }
    sSpirvCompiles++;
    std::vector<uint32_t> words = Compile(source, vertex);
    if (words.empty()) {
        PrintNumbered(source);
    } else {
        cache.Store(key, words.data(), words.size() * sizeof(uint32_t));
    }
    return words;
}

std::string GfxRenderingAPIVK::BuildShaderSource(const CCFeatures& f, bool vertex, bool threePoint, bool srgb) const {
    using shardel::ValueKind;
    const bool dualOut = mHasDualSrcBlend && f.opt_alpha;
    shardel::ContextItems items = {
        {"VERTEX_SHADER", std::int32_t{vertex ? 1 : 0}},
        {"o_c", View(&f.c[0][0][0], {2, 2, 4})},
        {"o_alpha", std::int32_t{f.opt_alpha}},
        {"o_fog", std::int32_t{f.opt_fog}},
        {"o_texture_edge", std::int32_t{f.opt_texture_edge}},
        {"o_noise", std::int32_t{f.opt_noise}},
        {"o_2cyc", std::int32_t{f.opt_2cyc}},
        {"o_alpha_threshold", std::int32_t{f.opt_alpha_threshold}},
        {"o_invisible", std::int32_t{f.opt_invisible}},
        {"o_grayscale", std::int32_t{f.opt_grayscale}},
        {"o_prim_depth", std::int32_t{f.opt_prim_depth}},
        {"o_textures", View(&f.usedTextures[0], {2})},
        {"o_masks", View(&f.used_masks[0], {2})},
        {"o_blend", View(&f.used_blend[0], {2})},
        {"o_clamp", View(&f.clamp[0][0], {2, 2})},
        {"o_inputs", std::int32_t{f.numInputs}},
        {"loc_tex", View(&kLocTex[0], {2})},
        {"loc_clamp", View(&kLocClamp[0][0], {2, 2})},
        {"o_do_mix", View(&f.do_mix[0][0], {2, 2})},
        {"o_do_single", View(&f.do_single[0][0], {2, 2})},
        {"o_do_multiply", View(&f.do_multiply[0][0], {2, 2})},
        {"o_color_alpha_same", View(&f.color_alpha_same[0], {2})},
        {"o_three_point_filtering", std::int32_t{threePoint ? 1 : 0}},
        {"FILTER_THREE_POINT", std::int32_t{0}},
        {"FILTER_LINEAR", std::int32_t{1}},
        {"FILTER_NONE", std::int32_t{2}},
        {"srgb_mode", std::int32_t{srgb ? 1 : 0}},
        {"dual_out", std::int32_t{dualOut ? 1 : 0}},
        {"single_out", std::int32_t{dualOut ? 0 : 1}},
        {"SHADER_0", std::int32_t{SHADER_0}},
        {"SHADER_INPUT_1", std::int32_t{SHADER_INPUT_1}},
        {"SHADER_INPUT_2", std::int32_t{SHADER_INPUT_2}},
        {"SHADER_INPUT_3", std::int32_t{SHADER_INPUT_3}},
        {"SHADER_INPUT_4", std::int32_t{SHADER_INPUT_4}},
        {"SHADER_INPUT_5", std::int32_t{SHADER_INPUT_5}},
        {"SHADER_INPUT_6", std::int32_t{SHADER_INPUT_6}},
        {"SHADER_INPUT_7", std::int32_t{SHADER_INPUT_7}},
        {"SHADER_TEXEL0", std::int32_t{SHADER_TEXEL0}},
        {"SHADER_TEXEL0A", std::int32_t{SHADER_TEXEL0A}},
        {"SHADER_TEXEL1", std::int32_t{SHADER_TEXEL1}},
        {"SHADER_TEXEL1A", std::int32_t{SHADER_TEXEL1A}},
        {"SHADER_1", std::int32_t{SHADER_1}},
        {"SHADER_COMBINED", std::int32_t{SHADER_COMBINED}},
        {"SHADER_NOISE", std::int32_t{SHADER_NOISE}},
        {"append_formula",
         shardel::HostFunction(HostAppendFormula, {ValueKind::IntArray, ValueKind::Any, ValueKind::Any, ValueKind::Any,
                                                   ValueKind::Any, ValueKind::Any, ValueKind::Any, ValueKind::Any})},
    };
    if (gfx_get_shader(f.shader_id) != nullptr && !sCustomShaderWarned) {
        sCustomShaderWarned = true;
        SPDLOG_WARN("Vulkan: custom shaders are not supported, drawing with the default shader");
    }
    std::shared_ptr<Lumo::Shader> resource;
    if (sVKResourceManager) {
        auto initData = std::make_shared<Lumo::ResourceInitData>();
        initData->Type = static_cast<uint32_t>(Lumo::ResourceType::Shader);
        initData->ResourceVersion = 0;
        initData->Id = 0;
        resource = std::dynamic_pointer_cast<Lumo::Shader>(sVKResourceManager->LoadResource(kTemplate, true, initData));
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
