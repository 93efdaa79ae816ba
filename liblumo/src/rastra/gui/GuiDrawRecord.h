#pragma once

// What the GUI drew into the kept picture, so that an unchanged frame is not rasterised again.

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace Rastra {

// What the GUI drew into the picture kept last: its draw data (display, vertices, indices, commands with their clip
// rectangles and textures) and the generation of the GUI's textures. A frame whose draw data and textures are the same
// would rasterise the same picture again, so the kept one can be shown instead. Draw data with a callback of its own
// never counts as the same: what a callback draws is not in the data.
class GuiDrawRecord {
public:
    // Whether the frame draws what the kept picture shows. Takes the frame's form for Keep.
    bool SameAsKept(const ImDrawData& data, uint64_t textureGeneration);
    // The frame last given to SameAsKept is now the kept picture's.
    void Keep();
    // Nothing is kept any more.
    void Forget();
    bool HasKept() const { return mKeptValid; }

private:
    // The draw data as bytes: equal bytes rasterise to the same pixels. False for data that cannot be compared.
    static bool Flatten(const ImDrawData& data, uint64_t textureGeneration, std::vector<uint8_t>& out);

    std::vector<uint8_t> mKept;
    std::vector<uint8_t> mFrame;
    bool mKeptValid = false;
    bool mFrameValid = false;
};

} // namespace Rastra
