#pragma once

// The pieces that building the Japanese view and writing it back share.

#include "port/tobik_save_convert/tobik_save_convert.h"

namespace TobikSaveConvert {

// One party or box creature during a conversion.
struct Crin {
    Bytes rec;       // the 33- or 44-byte record
    ByteString nick; // Western names
    ByteString ot;
    ByteString jnick; // Japanese names
    ByteString jot;
    int box = -1; // the Western box it came from, -1 for the party
};

// Trainer id and genes, then "|", the Japanese nickname, "|", the Japanese original-trainer name.
ByteString CrinKey(const Crin& crin);
// The bank slot of Japanese box 0-7 and of Western box 0-11.
size_t JapaneseBoxAt(size_t box);
size_t WesternBoxAt(size_t box);
// Gives a Western creature its Japanese names, and so its key.
void SetJpNames(const Context& ctx, Crin& crin);
// Gives a Western creature its Japanese names and remembers its Western ones under its key.
void FillJpNames(Context& ctx, Crin& crin);
// The Western boxes 0-11 as one list (only the selected box while the boxes were never set up).
std::vector<Crin> ReadWestBoxes(Context& ctx, const Bytes& west);
// The same list with the Japanese names only: nothing is remembered, for a caller that needs just the keys.
std::vector<Crin> ReadWestBoxKeys(const Context& ctx, const Bytes& west);

} // namespace TobikSaveConvert
