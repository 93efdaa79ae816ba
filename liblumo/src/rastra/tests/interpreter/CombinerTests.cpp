/*
 * Checks how packed combiner modes become shader ids, input lists and texture marks, and how
 * combiners and programs are cached. Color, Alpha and Cycle2 pack a mode, Make has the interpreter
 * build its combiner, and Code picks a single slot out of the resulting shader_id0. The later
 * tests work directly on the interpreter: the hook for new programs, the warmup queue, clearing
 * the cache and the stack of custom shaders.
 */
#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace RastraTest;
using Rastra::CCFeatures;
using ::testing::ElementsAre;

namespace {

// Packs the selectors of (A - B) * C + D into 16 bits: four bits each for A and B, five for C and
// three for D. C is the wide one, so it can hold values such as 16 and 20.
constexpr uint64_t Color(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a | b << 4 | c << 8 | d << 13;
}
// Three bits per selector, placed above the 16 colour bits, so one cycle fills 28 bits, which is
// the shift in Cycle2.
constexpr uint64_t Alpha(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return (a | b << 3 | c << 6 | d << 9) << 16;
}
constexpr uint64_t Cycle2(uint64_t cycle) {
    return cycle << 28;
}

// A slot is a four-bit code, with four slots to a channel and two channels to a cycle: cycle 1,
// channel 0, slot 2 is at bit 32 + 8 = 40.
int Code(uint64_t id0, int cycle, int channel, int slot) {
    return static_cast<int>((id0 >> (cycle * 32 + channel * 16 + slot * 4)) & 15);
}

class Combiners : public InterpreterTest {
protected:
    const Rastra::ColorCombiner& Make(uint64_t mode, uint64_t options = 0) {
        return *mGfx->LookupOrCreateColorCombiner({mode, options, 0});
    }
};

TEST_F(Combiners, OneCycleTexel1ReadsTexel0) {
    const auto& cc = Make(Color(2, 15, 9, 7) | Alpha(7, 7, 7, 2));
    EXPECT_EQ(Code(cc.shader_id0, 0, 0, 0), Rastra::SHADER_TEXEL0);
    EXPECT_EQ(Code(cc.shader_id0, 0, 0, 2), Rastra::SHADER_TEXEL0A);
    EXPECT_EQ(Code(cc.shader_id0, 0, 1, 3), Rastra::SHADER_TEXEL0);
    EXPECT_TRUE(cc.usedTextures[0]);
    EXPECT_FALSE(cc.usedTextures[1]);
}

TEST_F(Combiners, EqualAOrWideCReadsAsZero) {
    const auto& same = Make(Color(3, 3, 4, 5) | Alpha(3, 3, 4, 5));
    // The mask covers slots A, B and C. With A = B the product is zero whatever C is, so all three
    // are cleared and the shade in C does not become an input.
    EXPECT_EQ(same.shader_id0 & 0xFFF, 0u);
    EXPECT_EQ(Code(same.shader_id0, 0, 0, 3), 1); // D keeps the environment as input 1
    EXPECT_EQ(Code(same.shader_id0, 0, 1, 2), 0); // alpha C zero when A = B
    for (uint64_t c : {16, 20}) {
        const auto& wideC = Make(Color(3, 4, c, 0));
        EXPECT_EQ(wideC.shader_id0 & 0xFFF, 0u) << c;
    }
}

TEST_F(Combiners, SecondCycleWithoutCombinedZeroesTheFirst) {
    const uint64_t opts = Rastra::OptBit(Rastra::_2CYC);
    // Selector 0 would read the first cycle's result. The second cycle here names primitive and
    // shade but not 0, so the first cannot affect the output.
    const auto& cc =
        Make(Color(1, 15, 4, 7) | Alpha(1, 7, 4, 7) | Cycle2(Color(3, 15, 4, 7) | Alpha(3, 7, 4, 7)), opts);
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(Code(cc.shader_id0, 0, 0, s), Rastra::SHADER_0);
        EXPECT_EQ(Code(cc.shader_id0, 0, 1, s), Rastra::SHADER_0);
    }
    EXPECT_EQ(Code(cc.shader_id0, 1, 0, 0), 1); // primitive, input 1
}

TEST_F(Combiners, SecondCycleSwapsTexelMarksAndNumbersInputsPerSource) {
    const uint64_t opts = Rastra::OptBit(Rastra::_2CYC);
    const auto& cc =
        Make(Color(4, 15, 5, 7) | Alpha(7, 7, 7, 4) | Cycle2(Color(0, 15, 1, 7) | Alpha(0, 7, 5, 7)), opts);
    EXPECT_FALSE(cc.usedTextures[0]);
    EXPECT_TRUE(cc.usedTextures[1]); // texel 0 named in the second cycle is the next tile's
    // Inputs are numbered per channel in order of first use, across both cycles: alpha meets shade
    // (4) in the first cycle and environment (5) only in the second.
    EXPECT_EQ(cc.shader_input_mapping[0][0], 4);
    EXPECT_EQ(cc.shader_input_mapping[0][1], 5);
    EXPECT_EQ(cc.shader_input_mapping[1][0], 4);
    EXPECT_EQ(cc.shader_input_mapping[1][1], 5);
}

TEST_F(Combiners, CombinedAlphaAsColourFactorHasItsOwnCode) {
    const uint64_t opts = Rastra::OptBit(Rastra::_2CYC);
    // Selector 7 depends on its slot: in C it is the combined alpha, in D it is zero.
    const auto& cc =
        Make(Color(3, 15, 4, 7) | Alpha(7, 7, 7, 4) | Cycle2(Color(0, 15, 7, 7) | Alpha(7, 7, 7, 0)), opts);
    EXPECT_EQ(Code(cc.shader_id0, 1, 0, 2), Rastra::SHADER_COMBINEDA);
}

TEST_F(Combiners, FeaturesDecodeThePair) {
    CCFeatures f;
    // The first id fills only slot D of both channels, with equal halves, so the first cycle is a
    // single value that is the same for colour and alpha. The second cycle is all zero and so
    // equal too.
    gfx_cc_get_features(0x80008000, 0xfffffffffffe0100 | Rastra::OptBit(Rastra::_2CYC), &f);
    EXPECT_TRUE(f.usedTextures[0]);
    EXPECT_TRUE(f.usedTextures[1]); // two cycles: both
    EXPECT_TRUE(f.clamp[0][0]);
    EXPECT_FALSE(f.clamp[0][1]);
    EXPECT_EQ(f.shader_id, -1);
    EXPECT_TRUE(f.do_single[0][0]);
    EXPECT_TRUE(f.color_alpha_same[0]);
    EXPECT_TRUE(f.color_alpha_same[1]);

    // The same struct is passed again, so the fields checked have to be written anew. Code 1 in
    // slot D is input 1, hence one input.
    gfx_cc_get_features(0x10001000, uint64_t{5} << Rastra::SHADER_ID_SHIFT, &f);
    EXPECT_EQ(f.shader_id, 5);
    EXPECT_EQ(f.numInputs, 1);
    EXPECT_TRUE(f.color_alpha_same[0]);
    EXPECT_FALSE(f.do_mix[0][0]);
    EXPECT_FALSE(f.do_multiply[0][0]);
    EXPECT_TRUE(f.do_multiply[1][0]);
}

TEST_F(Combiners, UnsupportedSelectorReadsAsZero) {
    testing::internal::CaptureStderr();
    const auto& cc = Make(Color(3, 15, 11, 7)); // shade alpha in slot C
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unsupported ccmux: 11\n");
    EXPECT_EQ(Code(cc.shader_id0, 0, 0, 2), Rastra::SHADER_0);
}

TEST_F(Combiners, PreviousCombinerHitSkipsTheLookupAndAMissFlushesFirst) {
    const auto* a = &Make(1);
    EXPECT_EQ(&Make(1), a);
    EXPECT_EQ(mGfx->mShading.mColorCombinerPool.size(), 1u);
    // Makes another combiner the previous one, so the next call must find the first by lookup and
    // not build it again.
    Make(2);
    EXPECT_EQ(&Make(1), a);
    EXPECT_EQ(mGfx->mShading.mColorCombinerPool.size(), 2u);
}

uint64_t sCreated = 0;

TEST_F(Combiners, NewProgramsAreReportedToTheHook) {
    sCreated = 0;
    Rastra::gPortServices.shaderCreated = [](uint64_t id0, uint64_t id1) { sCreated = id0 ^ id1; };
    mGfx->LookupOrCreateShaderProgram(0x10, 0x20);
    EXPECT_EQ(sCreated, 0x30u);
    sCreated = 0;
    mGfx->LookupOrCreateShaderProgram(0x10, 0x20);
    EXPECT_EQ(sCreated, 0u);
}

TEST_F(Combiners, WarmupBuildsQueuedPairsAndSkipsKnownOnes) {
    mGfx->LookupOrCreateShaderProgram(1, 1);
    mApi.Clear();
    mGfx->QueueShaderWarmup({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_FLOAT_EQ(mGfx->ShaderWarmupProgress(), 0.0f);
    mGfx->WarmupStep();
    EXPECT_THAT(mApi.Calls("Create"),
                ElementsAre("CreateAndLoadNewShader(0x2, 0x2)", "CreateAndLoadNewShader(0x3, 0x3)"));
    EXPECT_EQ(mGfx->mDraw.mRenderingState.mShaderProgram, nullptr);
    EXPECT_TRUE(mGfx->mShading.mWarmupQueue.empty());
    EXPECT_FLOAT_EQ(mGfx->ShaderWarmupProgress(), 1.0f); // the API's own progress once finished
}

TEST_F(Combiners, ShaderCacheClearDropsCombinersAndPrograms) {
    Make(1);
    gfx_shader_cache_clear();
    EXPECT_TRUE(mGfx->mShading.mColorCombinerPool.empty());
    // An iterator left over from the emptied pool would be invalid, so it has to be back at the
    // end.
    EXPECT_EQ(mGfx->mShading.mPrevCombiner, mGfx->mShading.mColorCombinerPool.end());
    EXPECT_THAT(mApi.Calls("Clear"), ElementsAre("ClearShaderCache()"));
}

TEST_F(Combiners, SelectorNames) {
    EXPECT_STREQ(Rastra::Interpreter::CCMUXtoStr(7), "G_CCMUX_COMBINED_ALPHA");
    EXPECT_STREQ(Rastra::Interpreter::CCMUXtoStr(31), "G_CCMUX_0");
    EXPECT_STREQ(Rastra::Interpreter::ACMUXtoStr(6), "G_ACMUX_1 or G_ACMUX_PRIM_LOD_FRAC");
    EXPECT_STREQ(Rastra::Interpreter::ACMUXtoStr(9), "G_ACMUX_0");
}

TEST_F(Combiners, CustomShaderNamesAreCopiedAndInvalidPathsRejected) {
    Fakes::LogCapture log;
    char path[] = "__KZR__shaders/glow";
    // The text from the second character on has a valid prefix; the alignment makes its address
    // odd, and that alone gets it rejected.
    alignas(2) char odd[] = "x__KZR__shaders/odd";
    mGfx->PushShader(path);
    // As long as the old text, so it fits the array; the pushed name must not change with it.
    std::strcpy(path, "__KZR__changed!!!!!");
    EXPECT_STREQ(Rastra::gfx_get_shader(0), "shaders/glow");
    mGfx->PushShader("no prefix here");
    mGfx->PushShader(odd + 1);
    EXPECT_EQ(log.Count("G_PUSH_SHADER: Shader is not a valid KZR resource name, unable to register push shader"), 2u);
    EXPECT_EQ(mGfx->mShading.mShaderStack.size(), 1u);
    mGfx->PopShader();
    mGfx->PopShader(); // empty: logged, nothing happens
    EXPECT_TRUE(log.Contains("G_POP_SHADER with no pushed shader"));
    EXPECT_EQ(Rastra::gfx_get_shader(-1), nullptr);
    EXPECT_EQ(Rastra::gfx_get_shader(7), nullptr);
}

} // namespace
