/*
 * Exercises the OpenGL backend's textures through the rendering API and checks the results in
 * three ways: pixels read back, the API's own records, and queries to GL itself. A typical test
 * makes a texture, selects it on unit 0, sets its sampler, uploads texels, then draws it over a 64
 * x 64 offscreen target and compares the picture. Selection comes first because the sampler and
 * upload calls take no texture name and act on what is selected. The last test puts a
 * framebuffer's colour buffer in the texture's place.
 */
#include "GlFixture.h"

#include <vector>

using namespace GlTest;

namespace {

using Textures = GlFixture;

// Appends one opaque RGBA texel per pixel, so the result holds w * h * 4 bytes: 64 for a 4 x 4
// texture. A zero side gives an empty vector.
std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (uint32_t i = 0; i < w * h; i++) {
        rgba.insert(rgba.end(), {r, g, b, 255});
    }
    return rgba;
}

// Draws the whole of texture `tex` over the 64 x 64 framebuffer `fb` and reads it back.
Picture DrawTexture(Rastra::GfxRenderingAPIOGL& api, int fb, uint32_t tex) {
    Target(api, fb, 64, 64);
    api.SelectTexture(0, tex);
    Rastra::ShaderProgram* prg = api.LookupShader(kTexel0Id0, kNoCustomShader);
    // The lookup gives null until this pair of ids has been created, so a second draw in the same
    // test reuses the first one's program.
    if (prg == nullptr) {
        prg = api.CreateAndLoadNewShader(kTexel0Id0, kNoCustomShader);
    }
    api.LoadShader(prg);
    Draw(api, TexturedQuad(-1, -1, 1, 1));
    return Picture(api, fb, 64, 64);
}

TEST_F(Textures, TexturedQuadShowsEachTexelInItsPlace) {
    GL_FIXTURE_REQUIRED();
    Api().SetTextureFilter(Rastra::FilteringMode::FILTER_NONE);
    const int fb = Offscreen(64, 64, 1, false);
    const uint32_t tex = Api().NewTexture();
    Api().SelectTexture(0, tex);
    // Wrap code 2 clamps to the edge, which keeps the opposite side of this 2 x 2 texture from
    // showing at the quad's border.
    Api().SetSamplerParameters(0, false, 2, 2);
    const std::vector<uint8_t> texels = Quadrants(2, 2);
    Api().UploadTexture(texels.data(), 2, 2);
    ExpectQuadrants(DrawTexture(Api(), fb, tex), 64, 64, "textured quad");
}

TEST_F(Textures, DeletedTextureIsForgottenSoARecycledNameIsBoundAgain) {
    GL_FIXTURE_REQUIRED();
    const int fb = Offscreen(64, 64, 1, false);
    const uint32_t first = Api().NewTexture();
    Api().SelectTexture(0, first);
    Api().SetSamplerParameters(0, false, 0, 0);
    const auto red = Solid(4, 4, 255, 0, 0);
    Api().UploadTexture(red.data(), 4, 4);
    EXPECT_TRUE(Near(DrawTexture(Api(), fb, first).At(32, 32), 255, 0, 0));

    Api().DeleteTexture(first);
    // GL may hand a deleted name out again. If the API still recorded the old name as bound,
    // selecting the recycled one would look like no change and the bind could be left out.
    EXPECT_EQ(Api().LastBoundTexture(0), 0u);
    const uint32_t second = Api().NewTexture();
    Api().SelectTexture(0, second);
    EXPECT_EQ(Api().LastBoundTexture(0), second);
    Api().SetSamplerParameters(0, false, 0, 0);
    const auto green = Solid(4, 4, 0, 255, 0);
    Api().UploadTexture(green.data(), 4, 4);
    // Green proves that the second upload reached the texture that is drawn. The names are printed
    // because the case of interest is the one where both are equal.
    EXPECT_TRUE(Near(DrawTexture(Api(), fb, second).At(32, 32), 0, 255, 0)) << "names " << first << ", " << second;
}

TEST_F(Textures, UploadOfTheSameSizeReplacesAndOtherSizesReallocate) {
    GL_FIXTURE_REQUIRED();
    const uint32_t tex = Api().NewTexture();
    Api().SelectTexture(0, tex);
    const auto wide = Solid(64, 32, 1, 2, 3);
    Api().UploadTexture(wide.data(), 64, 32);
    // A repeat with unchanged size; the recorded 64 x 32 must hold and GL must have raised no
    // error by the check further down.
    Api().UploadTexture(wide.data(), 64, 32);
    EXPECT_EQ(Api().Texture(tex)->width, 64);
    EXPECT_EQ(Api().Texture(tex)->height, 32);
    const auto square = Solid(32, 32, 1, 2, 3);
    Api().UploadTexture(square.data(), 32, 32);
    EXPECT_EQ(Api().Texture(tex)->width, 32);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The same width with another height takes new storage too.
    const auto tall = Solid(32, 64, 1, 2, 3);
    Api().UploadTexture(tall.data(), 32, 64);
    EXPECT_EQ(Api().Texture(tex)->height, 64);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A zero width must leave the texture as it was: the recorded width stays 32 from the upload
    // before and does not become 0.
    Api().UploadTexture(square.data(), 0, 32);
    EXPECT_EQ(Api().Texture(tex)->width, 32);
}

TEST_F(Textures, SamplerFollowsTheFilterModeAndTheConsoleWrapCodes) {
    GL_FIXTURE_REQUIRED();
    struct Row {
        Rastra::FilteringMode mode;
        bool linear;
        GLint expectFilter;
        uint16_t expectFiltering;
    };
    // The GL filter is linear only when the mode is linear and the texture asks for it. The
    // recorded filtering value is 1 only in the row where the mode is linear and the texture asks
    // for nearest.
    const Row rows[] = {
        {Rastra::FilteringMode::FILTER_THREE_POINT, true, GL_NEAREST, 0},
        {Rastra::FilteringMode::FILTER_LINEAR, true, GL_LINEAR, 0},
        {Rastra::FilteringMode::FILTER_LINEAR, false, GL_NEAREST, 1},
        {Rastra::FilteringMode::FILTER_NONE, true, GL_NEAREST, 0},
    };
    for (const Row& row : rows) {
        Api().SetTextureFilter(row.mode);
        const uint32_t tex = Api().NewTexture();
        Api().SelectTexture(0, tex);
        // Different codes for S and T show that the axes are not swapped: 2 must give clamping on
        // S, 0 repetition on T.
        Api().SetSamplerParameters(0, row.linear, 2, 0);
        GLint minFilter = 0;
        GLint wrapS = 0;
        GLint wrapT = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(minFilter, row.expectFilter) << static_cast<int>(row.mode) << " " << row.linear;
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(Api().Texture(tex)->filtering, row.expectFiltering);
    }
    // Codes 1 and 3 are the mirrored forms of repeat and clamp, called directly since the rows
    // above use just 0 and 2. A code past 3 maps to 0.
    EXPECT_EQ(Rastra::gfx_cm_to_opengl(1), static_cast<uint32_t>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(Rastra::gfx_cm_to_opengl(3), static_cast<uint32_t>(GL_MIRROR_CLAMP_TO_EDGE));
    EXPECT_EQ(Rastra::gfx_cm_to_opengl(4), 0u);
}

TEST_F(Textures, FramebufferColourServesAsTextureZero) {
    GL_FIXTURE_REQUIRED();
    const int source = Offscreen(64, 64, 1, false);
    const auto picture = Quadrants(64, 64);
    Api().InitializeFramebuffer(source, 64, 64, picture.data());
    const int target = Offscreen(64, 64, 1, false);
    Target(Api(), target, 64, 64);
    Api().SelectTextureFb(source);
    Api().SetSamplerParameters(0, false, 0, 0);
    // The colour buffer's name has an entry in the API's texture table, with the size of its
    // framebuffer, so code that looks up a selected texture's size works for it too.
    EXPECT_EQ(Api().Texture(Api().Framebuffer(source)->clrbuf)->width, 64);
    Rastra::ShaderProgram* prg = Api().CreateAndLoadNewShader(kTexel0Id0, kNoCustomShader);
    Api().LoadShader(prg);
    // The source is stored bottom row first: texture row 0 is the picture's bottom.
    auto quad = TexturedQuad(-1, -1, 1, 1);
    // A vertex takes six floats with the vertical texture coordinate last, so indices 5, 11, 17
    // and so on are flipped: 0 becomes 1 and 1 becomes 0.
    for (size_t i = 5; i < quad.size(); i += 6) {
        quad[i] = 1.0f - quad[i];
    }
    Draw(Api(), quad);
    ExpectQuadrants(Picture(Api(), target, 64, 64), 64, 64, "framebuffer as texture");
}

} // namespace
