/*
 * Builds the GLSL text of the OpenGL backend's shaders by expanding a template resource with
 * values taken from the combiner features. BuildFsShaderText and BuildVsShader each fill a table
 * of template items and pass it to Expand, which loads the template through the resource manager
 * held in gOpenGL and runs the processor on it. Expanding a vertex template also leaves a float
 * count in gOpenGL.numFloats, so that number belongs to the vertex shader built last. The template
 * source has to be set before either builder runs, because Expand aborts the process when a
 * template can't be loaded.
 */
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/common/CombinerTemplateItems.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/resource/type/Shader.h"
#include "lumo/utils/StateRecords.h"

#include "shardel/Processor.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace Rastra {

OpenGLBackendState gOpenGL;
[[maybe_unused]] const bool kOpenGLRegistered = Lumo::StateRecords::Register("OpenGL backend", gOpenGL);

namespace {

// Dual-source blending also needs the driver's support, which Init reports. Atomic, so kept beside the record.
std::atomic<bool> sOglDriverDualSource{true};

constexpr const char* kDefaultTemplate = "shaders/opengl/default.shader.glsl";

std::shared_ptr<Lumo::ResourceInitData> ShaderInitData() {
    auto initData = std::make_shared<Lumo::ResourceInitData>();
    initData->Type = static_cast<uint32_t>(Lumo::ResourceType::Shader);
    initData->ResourceVersion = 0;
    initData->Id = 0;
    return initData;
}

std::shared_ptr<Lumo::Shader> LoadShaderResource(const std::string& path) {
    if (!gOpenGL.templateSource) {
        return nullptr;
    }
    // The cast gives null when the loaded resource is not a Shader, so callers see one result for
    // a missing source, a failed load and a wrong type.
    return std::dynamic_pointer_cast<Lumo::Shader>(gOpenGL.templateSource->LoadResource(path, true, ShaderInitData()));
}

// Called by the template while it is being expanded, through the update_floats item of
// BuildVsShader. Each call adds to the running count: from the starting 4, calls with 4 and 2
// leave 10. It returns Void, so the call has no value for the template to use.
shardel::ContextTypes UpdateFloats(shardel::Processor&, std::span<const shardel::ContextTypes> args) {
    const auto* num = std::get_if<std::int32_t>(&args[0]);
    if (num == nullptr) {
        throw std::invalid_argument("update_floats needs an integer");
    }
    gOpenGL.numFloats += static_cast<size_t>(*num);
    return shardel::Void{};
}

std::string Expand(const char* customShader, const shardel::ContextItems& items, bool vertex) {
    // A custom shader name comes without its extension: "a/b" loads "a/b.glsl". Null selects the
    // default template, which serves both stages and tells them apart by VERTEX_SHADER.
    const std::string path = customShader != nullptr ? std::string(customShader) + ".glsl" : kDefaultTemplate;
    auto resource = LoadShaderResource(path);
    if (!resource) {
        SPDLOG_ERROR(vertex ? "Failed to load default vertex shader, missing rastra.kz2?"
                            : "Failed to load default fragment shader, missing rastra.kz2?");
        std::abort();
    }
    shardel::Processor processor;
    processor.populate(items);
    processor.load(resource->Data);
    processor.bind_include_loader(opengl_include_fs);
    return processor.process();
}

} // namespace

void SetOpenGLTemplateSource(std::shared_ptr<Lumo::ResourceManager> resourceManager) {
    gOpenGL.templateSource = std::move(resourceManager);
}

void ReleaseOpenGLTemplateSource(const std::shared_ptr<Lumo::ResourceManager>& resourceManager) {
    // Drops the source only while it is still the given manager, so a late release by an earlier
    // owner leaves a newer manager in place.
    if (gOpenGL.templateSource == resourceManager) {
        gOpenGL.templateSource.reset();
    }
}

void SetDriverDualSource(bool supported) {
    sOglDriverDualSource = supported;
}

bool DualSource() {
    return !BackendEnv::GlNoDual() && sOglDriverDualSource.load();
}

void OpenGL::Reset() {
    gOpenGL = {};
    // This flag lives outside gOpenGL, so the assignment above doesn't reach it.
    sOglDriverDualSource = true;
}

std::optional<std::string> opengl_include_fs(const std::string& path) {
    auto resource = LoadShaderResource(path);
    if (!resource) {
        // An empty optional tells the processor's include loader that the file was not found;
        // unlike Expand, a failed include does not abort here.
        return std::nullopt;
    }
    return resource->Data;
}

std::string BuildFsShaderText(const CCFeatures& f, bool srgbMode, bool threePointFiltering, const char* customShader) {
    const bool dual = DualSource();
    // The second colour output needs alpha as well as dual-source support. With dual true and
    // opt_alpha false, the shader still writes gl_FragColor.
    const bool dualOut = dual && f.opt_alpha;
    shardel::ContextItems items = {
        {"VERTEX_SHADER", std::int32_t{0}},
        {"dual_source", std::int32_t{dual}},
        {"GLSL_VERSION", std::string("#version 130")},
        {"attr", std::string("varying")},
        {"opengles", std::int32_t{0}},
        {"core_opengl", std::int32_t{0}},
        {"texture", std::string("texture2D")},
        {"vOutColor", std::string(dualOut ? "vOutColor" : "gl_FragColor")},
    };
    AddCombinerTemplateItems(items, f, threePointFiltering, srgbMode);
    // Set after AddCombinerTemplateItems, so these values win over any that the helper stored
    // under the same keys.
    items["dual_out"] = std::int32_t{dualOut};
    items["dual_out_es"] = std::int32_t{0};
    items["single_out"] = std::int32_t{0};
    return Expand(customShader, items, false);
}

std::string BuildVsShader(const CCFeatures& f, const char* customShader) {
    // The count must restart before Expand, since the template's update_floats calls add to it;
    // otherwise the floats of the previous shader would be counted again.
    gOpenGL.numFloats = 4;
    shardel::ContextItems items = {
        {"VERTEX_SHADER", std::int32_t{1}},
        {"o_textures", TemplateArrayView(&f.usedTextures[0], {2})},
        {"o_clamp", TemplateArrayView(&f.clamp[0][0], {2, 2})},
        {"o_fog", std::int32_t{f.opt_fog}},
        {"o_grayscale", std::int32_t{f.opt_grayscale}},
        {"o_alpha", std::int32_t{f.opt_alpha}},
        {"o_inputs", std::int32_t{f.numInputs}},
        {"update_floats", shardel::HostFunction(UpdateFloats, {shardel::ValueKind::Any})},
        {"GLSL_VERSION", std::string("#version 110")},
        {"attr", std::string("attribute")},
        {"out", std::string("varying")},
        {"opengles", std::int32_t{0}},
    };
    return Expand(customShader, items, true);
}

} // namespace Rastra
