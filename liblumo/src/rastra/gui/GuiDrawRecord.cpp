/*
 * Flattens a frame's ImGui draw data into bytes and compares them with the bytes kept for an
 * earlier picture. SameAsKept fills mFrame, and Keep promotes it to mKept, so Keep belongs after a
 * SameAsKept for the same frame; a second Keep without one leaves nothing valid to compare with.
 */
#include "rastra/gui/GuiDrawRecord.h"

#include <imgui.h>

#include <cstring>
#include <utility>

namespace Rastra {

namespace {

template <typename T> void Put(std::vector<uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

bool GuiDrawRecord::Flatten(const ImDrawData& data, uint64_t textureGeneration, std::vector<uint8_t>& out) {
    out.clear();
    if (!data.Valid) {
        return false;
    }
    Put(out, textureGeneration);
    Put(out, data.DisplayPos);
    Put(out, data.DisplaySize);
    Put(out, data.FramebufferScale);
    Put(out, data.CmdListsCount);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        // The buffer sizes precede the contents, so where one buffer ends and the next begins is
        // part of the comparison.
        Put(out, list.VtxBuffer.Size);
        Put(out, list.IdxBuffer.Size);
        Put(out, list.CmdBuffer.Size);
        PutBytes(out, list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.size_in_bytes()));
        PutBytes(out, list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // The reset callback only restores the renderer's state; any other one draws what the data does not say.
            if (cmd.UserCallback != nullptr && cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                return false;
            }
            // Fields are written one by one, so padding inside the command struct cannot make
            // equal commands differ.
            Put(out, cmd.ClipRect);
            Put(out, cmd.TextureId);
            Put(out, cmd.VtxOffset);
            Put(out, cmd.IdxOffset);
            Put(out, cmd.ElemCount);
            Put(out, cmd.UserCallback != nullptr);
        }
    }
    return true;
}

bool GuiDrawRecord::SameAsKept(const ImDrawData& data, uint64_t textureGeneration) {
    mFrameValid = Flatten(data, textureGeneration, mFrame);
    // The validity flags are needed because a failed Flatten may leave partial bytes in the
    // buffer. The comparison is bitwise, so 0.0 and -0.0 count as different, which only costs a
    // redraw.
    return mFrameValid && mKeptValid && mFrame.size() == mKept.size() &&
           std::memcmp(mFrame.data(), mKept.data(), mFrame.size()) == 0;
}

void GuiDrawRecord::Keep() {
    // Swapping reuses the memory of both buffers from frame to frame.
    std::swap(mKept, mFrame);
    mKeptValid = mFrameValid;
    mFrameValid = false;
}

void GuiDrawRecord::Forget() {
    mKeptValid = false;
    mFrameValid = false;
}

} // namespace Rastra
