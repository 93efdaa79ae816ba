/*
 * Translates console combine modes into shader ids and manages the programs made from them. A key
 * is looked up in the pool first; on a miss GenerateCC decodes its selectors, reduces equivalent
 * formulas to one form and packs them into a 64-bit id. LookupOrCreateShaderProgram then turns an
 * id pair into a program, building it only if the rendering API has none. Programs can also be
 * built ahead: QueueShaderWarmup hands the list to the API or keeps it for repeated WarmupStep
 * calls, which work in short slices. Custom shaders are kept apart, as a stack of ids that map to
 * resource names.
 */
#include "rastra/interpreter/Combiner.h"

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"

#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <cstdio>

namespace Rastra {

namespace {
constexpr uint32_t kZeroColor = 31;
constexpr uint32_t kZeroAlpha = 7;

// Slots 0 to 3 are A, B, C and D of the combiner formula (A - B) * C + D.
struct CycleSelectors {
    uint32_t color[4];
    uint32_t alpha[4];
};

// One cycle takes 28 bits: colour fields of 4, 4, 5 and 3 bits, then four alpha fields of 3 bits.
// The caller shifts the second cycle down before passing it.
CycleSelectors DecodeCycle(uint64_t bits) {
    CycleSelectors cy{};
    cy.color[0] = bits & 0xF;
    cy.color[1] = (bits >> 4) & 0xF;
    cy.color[2] = (bits >> 8) & 0x1F;
    cy.color[3] = (bits >> 13) & 0x7;
    for (int s : {0, 1}) {
        if (cy.color[s] >= 8) {
            cy.color[s] = kZeroColor;
        }
    }
    if (cy.color[3] == 7) {
        cy.color[3] = kZeroColor;
    }
    // Equal A and B, or a zero C, make the product vanish, so all three become zero and only D
    // counts: (TEXEL0 - TEXEL0) * SHADE + D ends as (0 - 0) * 0 + D. This has to follow the zero
    // mapping above, so that 9 and 12 in A and B are seen as equal.
    if (cy.color[0] == cy.color[1] || cy.color[2] >= 16) {
        cy.color[0] = cy.color[1] = cy.color[2] = kZeroColor;
    }
    cy.alpha[0] = (bits >> 16) & 7;
    cy.alpha[1] = (bits >> 19) & 7;
    cy.alpha[2] = (bits >> 22) & 7;
    cy.alpha[3] = (bits >> 25) & 7;
    // The same reduction in two steps: equal A and B first force C to zero, then a zero C clears A
    // and B, whatever made it zero.
    if (cy.alpha[0] == cy.alpha[1]) {
        cy.alpha[2] = kZeroAlpha;
    }
    if (cy.alpha[0] == cy.alpha[1] || cy.alpha[2] == kZeroAlpha) {
        cy.alpha[0] = cy.alpha[1] = kZeroAlpha;
    }
    return cy;
}

// Hands out the numbered per-vertex inputs of one channel, one per distinct colour source.
struct InputNumbers {
    // A reference into the combiner's own table, so numbering the inputs also fills the mapping.
    // Inputs count from 1 and the table from 0: input n has its source in mapping[n - 1].
    uint8_t (&mapping)[7];
    uint8_t next = 1;

    // A source seen before gets its old number: asking for 3, 5, 3 returns 1, 2, 1 and stores two
    // entries.
    uint32_t For(uint32_t source) {
        for (uint8_t i = 1; i < next; i++) {
            if (mapping[i - 1] == source) {
                return i;
            }
        }
        if (next > 7) {
            return SHADER_0; // cannot happen after the zero rules; never write past the table
        }
        mapping[next - 1] = static_cast<uint8_t>(source);
        return next++;
    }
};

// In the second cycle the console swaps the two texels, so TEXEL0 there reads texture 1 and TEXEL1
// reads texture 0. The alpha forms 8 and 9 follow the same rule.
void MarkTexel(bool used[2], int cycle, uint32_t value) {
    const bool t0 = value == 1 || value == 8;
    const bool t1 = value == 2 || value == 9;
    if (t0) {
        used[cycle == 0 ? 0 : 1] = true;
    }
    if (t1) {
        used[cycle == 0 ? 1 : 0] = true;
    }
}

uint32_t ColorCode(int slot, uint32_t value, InputNumbers& inputs) {
    // The same number means different sources in different slots: 6 is the constant one in slots 0
    // and 3, but not in 1 and 2. Those cases move to 20-23, so the input table can tell them
    // apart. These numbers are free because DecodeCycle has turned every C of 16 or more into
    // zero.
    if (slot == 1 && (value == 6 || value == 7)) {
        value = value == 6 ? 20 : 22;
    } else if (slot == 2 && (value == 6 || value == 15)) {
        value = value == 6 ? 21 : 23;
    }
    switch (value) {
    case 0:
        return SHADER_COMBINED;
    case 1:
        return SHADER_TEXEL0;
    case 2:
        return SHADER_TEXEL1;
    case 6:
        return SHADER_1;
    case 7:
        // Only slots 0 and 2 get here with a 7: slot 1's was renumbered above and slot 3's became
        // zero while decoding.
        return slot == 0 ? SHADER_NOISE : SHADER_COMBINEDA;
    case 8:
        return SHADER_TEXEL0A;
    case 9:
        return SHADER_TEXEL1A;
    case 3:
    case 4:
    case 5:
    case 10:
    case 12:
    case 13:
    case 14:
    case 20:
    case 21:
    case 22:
    case 23:
        return inputs.For(value);
    case kZeroColor:
        return SHADER_0;
    default:
        std::fprintf(stderr, "Unsupported ccmux: %d\n", static_cast<int>(value));
        return SHADER_0;
    }
}

uint32_t AlphaCode(int slot, uint32_t value, InputNumbers& inputs) {
    // Slot C reads 0 as the LOD fraction, not the combined alpha, and 6 as the primitive LOD
    // fraction, not one. The fraction is registered as 13, the number the colour selectors use for
    // it.
    if (slot == 2) {
        switch (value) {
        case 0:
            return inputs.For(13);
        case 1:
            return SHADER_TEXEL0;
        case 2:
            return SHADER_TEXEL1;
        case 6:
            return inputs.For(6);
        case 7:
            return SHADER_0;
        default:
            return inputs.For(value);
        }
    }
    switch (value) {
    case 0:
        return SHADER_COMBINED;
    case 1:
        return SHADER_TEXEL0;
    case 2:
        return SHADER_TEXEL1;
    case 6:
        return SHADER_1;
    case 7:
        return SHADER_0;
    default:
        return inputs.For(value);
    }
}
} // namespace

// Expects a fresh combiner, whose input table it fills while packing the id. The colour and alpha
// formulas are simplified first, so that modes with the same result can share an id.
void Interpreter::GenerateCC(ColorCombiner* comb, const ColorCombinerKey& key) {
    const uint64_t cm = key.combine_mode;
    const bool twoCycles = (key.options & OptBit(_2CYC)) != 0;
    CycleSelectors cycles[2] = {DecodeCycle(cm), {}};
    if (twoCycles) {
        cycles[1] = DecodeCycle(cm >> 28);
        const auto& c2 = cycles[1];
        // When no second-cycle colour slot reads COMBINED, the first cycle's colour is never used,
        // and clearing it lets modes that differ only there share a program.
        if (c2.color[0] != 0 && c2.color[1] != 0 && c2.color[2] != 0 && c2.color[3] != 0) {
            for (uint32_t& s : cycles[0].color)
                s = kZeroColor;
        }
        // The first alpha is still needed if the second colour multiplies by it (C of 7) or alpha
        // A, B or D reads it. Alpha C is left out because its 0 is the LOD fraction.
        if (c2.color[2] != 7 && c2.alpha[0] != 0 && c2.alpha[1] != 0 && c2.alpha[3] != 0) {
            for (uint32_t& s : cycles[0].alpha)
                s = kZeroAlpha;
        }
    } else {
        for (uint32_t& s : cycles[1].color)
            s = kZeroColor;
        for (uint32_t& s : cycles[1].alpha)
            s = kZeroAlpha;
        // With one cycle TEXEL1 is read as TEXEL0 (2 becomes 1, 9 becomes 8), so a single-cycle
        // mode never marks the second texture as used.
        for (uint32_t& s : cycles[0].color) {
            s = s == 2 ? 1 : s == 9 ? 8 : s;
        }
        for (uint32_t& s : cycles[0].alpha) {
            s = s == 2 ? 1 : s;
        }
    }

    uint64_t id0 = 0;
    bool used[2] = {false, false};
    InputNumbers colorInputs{comb->shader_input_mapping[0]};
    for (int cy = 0; cy < (twoCycles ? 2 : 1); cy++) {
        for (int s = 0; s < 4; s++) {
            const uint32_t value = cycles[cy].color[s];
            MarkTexel(used, cy, value);
            // Each code takes four bits: a cycle fills 32 bits, with colour in the low 16 and
            // alpha in the high 16. Alpha slot 2 of the second cycle lands at 32 + 16 + 8 = bit
            // 56.
            id0 |= uint64_t{ColorCode(s, value, colorInputs)} << (cy * 32 + s * 4);
        }
    }
    // Alpha numbers its inputs from 1 again in a table of its own, so input 1 may have different
    // sources for colour and alpha.
    InputNumbers alphaInputs{comb->shader_input_mapping[1]};
    for (int cy = 0; cy < 2; cy++) {
        for (int s = 0; s < 4; s++) {
            const uint32_t value = cycles[cy].alpha[s];
            if (value == 1 || value == 2) {
                MarkTexel(used, cy, value);
            }
            id0 |= uint64_t{AlphaCode(s, value, alphaInputs)} << (cy * 32 + 16 + s * 4);
        }
    }

    comb->shader_id0 = id0;
    comb->shader_id1 = key.options;
    comb->usedTextures[0] = used[0];
    comb->usedTextures[1] = used[1];
}

// The result points at the pool's own entry, so programs stored in it are found again by the next
// caller with the same key.
ColorCombiner* Interpreter::FindOrCreateColorCombiner(const ColorCombinerKey& key) {
    auto it = mShading.mColorCombinerPool.find(key);
    if (it == mShading.mColorCombinerPool.end()) {
        Flush();
        it = mShading.mColorCombinerPool.emplace(key, ColorCombiner{}).first;
        GenerateCC(&it->second, key);
    }
    mShading.mPrevCombiner = it;
    return &it->second;
}

ShaderProgram* Interpreter::LookupOrCreateShaderProgram(uint64_t shader_id0, uint64_t shader_id1) {
    // A hit is only returned: neither the loaded program nor the recorded one changes, so loading
    // it is up to the caller.
    if (ShaderProgram* found = mRapi->LookupShader(shader_id0, shader_id1)) {
        return found;
    }
    // Creating a program makes it current: what is batched must be drawn with the program it was built for.
    Flush();
    TimeRenderCall timer(gRunFlags.shaderTiming);
    mRapi->UnloadShader(mDraw.mRenderingState.mShaderProgram);
    ShaderProgram* prg = mRapi->CreateAndLoadNewShader(shader_id0, shader_id1);
    mDraw.mRenderingState.mShaderProgram = prg;
    if (gPortServices.shaderCreated != nullptr) {
        gPortServices.shaderCreated(shader_id0, shader_id1);
    }
    return prg;
}

// If the rendering API accepts the list, nothing is queued here. Otherwise the new list replaces
// any unfinished one and the counters start over.
void Interpreter::QueueShaderWarmup(std::vector<std::pair<uint64_t, uint64_t>> pairs) {
    if (mRapi->PrebuildShadersAsync(pairs)) {
        return;
    }
    mShading.mWarmupQueue = std::move(pairs);
    mShading.mWarmupNext = 0;
    mShading.mWarmupStart = Lumo::MonotonicClock::now();
    mShading.mWarmupBusyMs = 0.0;
}

// The queue is empty both when the API took the list and after WarmupStep has finished, so its own
// progress is reported then, and the division never sees a zero size. With 30 of 120 entries
// handled the result is 0.25.
float Interpreter::ShaderWarmupProgress() {
    if (mShading.mWarmupQueue.empty()) {
        return mRapi->ShaderPrebuildProgress();
    }
    return static_cast<float>(mShading.mWarmupNext) / static_cast<float>(mShading.mWarmupQueue.size());
}

void Interpreter::WarmupStep() {
    if (mShading.mWarmupNext >= mShading.mWarmupQueue.size()) {
        return;
    }
    using Clock = Lumo::MonotonicClock;
    const auto begin = Clock::now();
    mRapi->UnloadShader(mDraw.mRenderingState.mShaderProgram);
    bool builtOne = false;
    while (mShading.mWarmupNext < mShading.mWarmupQueue.size()) {
        // The limit of just under 4 ms counts only once a program has been built, so every call
        // makes progress even if one build takes longer. A call may therefore overrun by its last
        // build; entries that already exist are skipped.
        if (builtOne && Clock::now() - begin > std::chrono::nanoseconds(3999999)) {
            break;
        }
        const auto [id0, id1] = mShading.mWarmupQueue[mShading.mWarmupNext++];
        if (mRapi->LookupShader(id0, id1) != nullptr) {
            continue;
        }
        ShaderProgram* prg = mRapi->CreateAndLoadNewShader(id0, id1);
        mRapi->UnloadShader(prg);
        builtOne = true;
    }
    // The program in use was unloaded above, so forgetting it keeps later code from taking it as
    // still loaded.
    mDraw.mRenderingState.mShaderProgram = nullptr;
    mShading.mWarmupBusyMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();

    if (mShading.mWarmupNext >= mShading.mWarmupQueue.size()) {
        if (Env::TraceShaders()) {
            const std::string stats = mRapi->ShaderCacheStats();
            std::fprintf(stderr, "[shader] warm-up done: %zu programs in %.0f ms (%.0f ms building)%s%s\n",
                         mShading.mWarmupQueue.size(),
                         std::chrono::duration<double, std::milli>(Clock::now() - mShading.mWarmupStart).count(),
                         mShading.mWarmupBusyMs, stats.empty() ? "" : "; ", stats.c_str());
        }
        // Cleared only after the trace has read its size; the empty queue also makes further calls
        // return at once.
        mShading.mWarmupQueue.clear();
        mShading.mWarmupNext = 0;
    }
}

const char* Interpreter::CCMUXtoStr(uint32_t ccmux) {
    static const char* const kNames[16] = {
        "G_CCMUX_COMBINED",
        "G_CCMUX_TEXEL0",
        "G_CCMUX_TEXEL1",
        "G_CCMUX_PRIMITIVE",
        "G_CCMUX_SHADE",
        "G_CCMUX_ENVIRONMENT",
        "G_CCMUX_1",
        "G_CCMUX_COMBINED_ALPHA",
        "G_CCMUX_TEXEL0_ALPHA",
        "G_CCMUX_TEXEL1_ALPHA",
        "G_CCMUX_PRIMITIVE_ALPHA",
        "G_CCMUX_SHADE_ALPHA",
        "G_CCMUX_ENV_ALPHA",
        "G_CCMUX_LOD_FRACTION",
        "G_CCMUX_PRIM_LOD_FRAC",
        "G_CCMUX_K5",
    };
    // Decoded zero selectors (31) fall outside the table and print as zero. The number alone does
    // not tell the slot, so 7 is named as combined alpha even where slot 0 reads noise.
    return ccmux < 16 ? kNames[ccmux] : "G_CCMUX_0";
}

const char* Interpreter::ACMUXtoStr(uint32_t acmux) {
    static const char* const kNames[8] = {
        "G_ACMUX_COMBINED or G_ACMUX_LOD_FRACTION",
        "G_ACMUX_TEXEL0",
        "G_ACMUX_TEXEL1",
        "G_ACMUX_PRIMITIVE",
        "G_ACMUX_SHADE",
        "G_ACMUX_ENVIRONMENT",
        "G_ACMUX_1 or G_ACMUX_PRIM_LOD_FRAC",
        "G_ACMUX_0",
    };
    // Only 0-7 name a selector; anything else reads as zero rather than past the table.
    return acmux < 8 ? kNames[acmux] : kNames[7];
}

void Interpreter::PushShader(const char* kzrPath) {
    mDraw.mTriangleSetupChanged = true;
    const auto p = reinterpret_cast<uintptr_t>(kzrPath);
    // The range and alignment tests come first so that the signature check reads memory only
    // through a plausible pointer: not below 0x10000, under 48 bits and even. On failure nothing
    // is pushed.
    if (p >= (uintptr_t{1} << 48) || p < 0x10000 || (p & 1) != 0 || !PortKzrSignatureCheck(kzrPath)) {
        SPDLOG_ERROR("G_PUSH_SHADER: Shader is not a valid KZR resource name, unable to register push shader");
        return;
    }
    // The name starts after the seven characters of the signature.
    const std::string name(kzrPath + 7);
    // A known name keeps its id, so pushing the same shader repeatedly grows the stack but not the
    // name table.
    uint64_t id = mShading.mShadersIndex;
    bool found = false;
    for (const auto& [existingId, existingName] : mShading.mShaders) {
        if (existingName == name) {
            id = existingId;
            found = true;
            break;
        }
    }
    if (!found) {
        mShading.mShaders.emplace(id, name);
        mShading.mShadersIndex++;
    }
    mShading.mShaderStack.push(id);
}

void Interpreter::PopShader() {
    mDraw.mTriangleSetupChanged = true;
    // An unmatched pop leaves the stack alone and is logged once, so a list that repeats it does
    // not fill the log.
    if (mShading.mShaderStack.empty()) {
        if (!mShading.mEmptyShaderPopLogged) {
            mShading.mEmptyShaderPopLogged = true;
            SPDLOG_ERROR("G_POP_SHADER with no pushed shader; ignored");
        }
        return;
    }
    mShading.mShaderStack.pop();
}

// Gives null while no interpreter instance is registered.
const char* gfx_get_shader(int16_t id) {
    return gInstanceHandle.instance != nullptr ? gInstanceHandle.instance->mShading.GetShaderName(id) : nullptr;
}

} // namespace Rastra
