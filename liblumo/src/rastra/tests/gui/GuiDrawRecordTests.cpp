/*
 * Checks when a draw record takes a new GUI frame for the one it kept. QuadFrame builds ImGui draw
 * data by hand, and the tests pass that data with a texture generation number to SameAsKept. Keep
 * takes no arguments, so it can only keep the frame last given to SameAsKept, which is why it
 * follows such a call here.
 */
#include "rastra/gui/GuiDrawRecord.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

namespace {

// One draw list of one textured quad, and the draw data around it.
struct QuadFrame {
    // The vertices lie in a row at x = 0, 10, 20 and 30 with y = 5; the data is only compared, so
    // the shape does not matter.
    QuadFrame() : List(nullptr) {
        for (int i = 0; i < 4; ++i) {
            List.VtxBuffer.push_back(
                ImDrawVert{ImVec2(10.0f * static_cast<float>(i), 5.0f), ImVec2(0, 0), 0xFF0000FFu});
        }
        for (ImDrawIdx index : {0, 1, 2, 0, 2, 3}) {
            List.IdxBuffer.push_back(index);
        }
        ImDrawCmd cmd;
        cmd.ClipRect = ImVec4(0, 0, 640, 480);
        cmd.TextureId = reinterpret_cast<ImTextureID>(uintptr_t{7});
        cmd.ElemCount = 6;
        List.CmdBuffer.push_back(cmd);
        // Data points at Lists and Lists at List, all members of this object, so a copied
        // QuadFrame would still refer to the buffers of the one it was copied from.
        Lists[0] = &List;
        Data.Valid = true;
        Data.CmdListsCount = 1;
        Data.CmdLists = Lists;
        Data.DisplaySize = ImVec2(640, 480);
        Data.FramebufferScale = ImVec2(1, 1);
    }
    ImDrawList List;
    ImDrawList* Lists[1] = {nullptr};
    ImDrawData Data;
};

void NoCallback(const ImDrawList*, const ImDrawCmd*) {}

TEST(GuiDrawRecord, TheSameFrameOverTheSameTexturesIsTheKeptOne) {
    Rastra::GuiDrawRecord record;
    QuadFrame first;
    EXPECT_FALSE(record.SameAsKept(first.Data, 1)) << "nothing kept yet";
    record.Keep();
    EXPECT_TRUE(record.HasKept());
    // A second object has its own buffers, so the match has to come from the contents and not from
    // the addresses.
    QuadFrame second;
    EXPECT_TRUE(record.SameAsKept(second.Data, 1));
    record.Forget();
    EXPECT_FALSE(record.SameAsKept(second.Data, 1)) << "forgotten";
}

// Each change that draws another picture makes the frame differ from the kept one.
TEST(GuiDrawRecord, AnyChangeThatDrawsDifferentlyIsNotTheKeptFrame) {
    const std::pair<std::string, std::function<void(QuadFrame&, uint64_t&)>> changes[] = {
        {"a vertex colour", [](QuadFrame& f, uint64_t&) { f.List.VtxBuffer[2].col = 0xFF00FF00u; }},
        {"a vertex position", [](QuadFrame& f, uint64_t&) { f.List.VtxBuffer[1].pos.y = 6.0f; }},
        {"an index", [](QuadFrame& f, uint64_t&) { f.List.IdxBuffer[5] = 1; }},
        {"the clip rectangle", [](QuadFrame& f, uint64_t&) { f.List.CmdBuffer[0].ClipRect.z = 320; }},
        {"the texture", [](QuadFrame& f, uint64_t&) { f.List.CmdBuffer[0].TextureId = nullptr; }},
        {"the element count", [](QuadFrame& f, uint64_t&) { f.List.CmdBuffer[0].ElemCount = 3; }},
        {"the display size", [](QuadFrame& f, uint64_t&) { f.Data.DisplaySize.x = 800; }},
        {"the framebuffer scale", [](QuadFrame& f, uint64_t&) { f.Data.FramebufferScale = ImVec2(2, 2); }},
        {"the textures' contents", [](QuadFrame&, uint64_t& generation) { generation++; }},
        {"a drawing callback", [](QuadFrame& f, uint64_t&) { f.List.CmdBuffer[0].UserCallback = &NoCallback; }},
        {"no lists", [](QuadFrame& f, uint64_t&) { f.Data.CmdListsCount = 0; }},
        {"data not valid", [](QuadFrame& f, uint64_t&) { f.Data.Valid = false; }},
    };
    for (const auto& [what, change] : changes) {
        Rastra::GuiDrawRecord record;
        QuadFrame kept;
        // The result is of no interest here; the call hands the record the frame that Keep then
        // stores.
        record.SameAsKept(kept.Data, 1);
        record.Keep();
        QuadFrame frame;
        // Starts equal to the kept generation, so the change alone accounts for a difference.
        uint64_t generation = 1;
        change(frame, generation);
        EXPECT_FALSE(record.SameAsKept(frame.Data, generation)) << what;
    }
}

// A frame with a drawing callback is never kept as the same: what the callback draws is not in the data.
TEST(GuiDrawRecord, AFrameWithACallbackIsNeverTheSameAsItself) {
    Rastra::GuiDrawRecord record;
    QuadFrame frame;
    frame.List.CmdBuffer[0].UserCallback = &NoCallback;
    record.SameAsKept(frame.Data, 1);
    record.Keep();
    // Keep after such a frame leaves nothing kept.
    EXPECT_FALSE(record.HasKept());
    EXPECT_FALSE(record.SameAsKept(frame.Data, 1));
}

} // namespace
