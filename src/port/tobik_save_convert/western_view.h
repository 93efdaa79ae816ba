#pragma once

// The pieces that building the Japanese view and writing it back share.

#include "port/tobik_save_convert/tobik_save_convert.h"

#include <array>

namespace TobikSaveConvert {

// One party or box creature during a conversion.
struct Crin {
    std::array<uint8_t, 44> rec{}; // the 33- or 44-byte record
    ByteString nick;               // Western names
    ByteString ot;
    ByteString jnick; // Japanese names
    ByteString jot;
    int box = -1; // the Western box it came from, -1 for the party
};

// A creature's key: trainer id and genes, then "|", the Japanese nickname, "|", the Japanese original-trainer name.
// It lives in a buffer of its own: one is made for every creature of every box, and a key is longer than a string
// holds without allocating.
class CrinKeyBytes {
public:
    explicit CrinKeyBytes(const Crin& crin);
    ByteView View() const { return {mBytes, mSize}; }
    const uint8_t* Data() const { return mBytes; }
    size_t Size() const { return mSize; }

private:
    // Trainer id and genes, the separators, and the Japanese names as long as a view's fields can make them.
    uint8_t mBytes[4 + 2 + 2 * 6];
    size_t mSize = 0;
};

// The bank slot of Japanese box 0-7 and of Western box 0-11.
size_t JapaneseBoxAt(size_t box);
size_t WesternBoxAt(size_t box);
// Gives a Western creature its Japanese names, and so its key (`european`: the cartridge's IsEuropean).
void SetJpNames(const Context& ctx, Crin& crin, bool european);
// Gives a Western creature its Japanese names and remembers its Western ones under its key.
void FillJpNames(Context& ctx, Crin& crin, bool european);
// The Western boxes 0-11 as one list (only the selected box while the boxes were never set up).
std::vector<Crin> ReadWestBoxes(Context& ctx, const Bytes& west);
// The same list with the Japanese names only: nothing is remembered, for a caller that needs just the keys.
std::vector<Crin> ReadWestBoxKeys(const Context& ctx, const Bytes& west);

} // namespace TobikSaveConvert
