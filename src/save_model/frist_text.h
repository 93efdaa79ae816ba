#pragma once

// The Japanese handheld character set in which the console save keeps every name: one byte per character, 0x50
// ending the text, the rest of the field filled with a pad byte. DecodeJp and EncodeJp convert a name field to UTF-8
// and back; KanaToRomaji and RomajiToKana let the editor show names in Latin letters (small letters for hiragana,
// capitals for katakana) and take them back. The tables are built on first use and read-only afterwards.

#include "save_model/tarvel_save_text.h"

#include <string>

namespace tarvel_save {

std::string DecodeJp(const uint8_t* bytes, size_t length);
// Exactly size bytes: the codes, 0x50, then pad bytes.
Bytes EncodeJp(const std::string& text, size_t size, uint8_t pad);
// EncodeJp's bytes in codes, or false where EncodeJp throws.
bool TryEncodeJp(const std::string& text, size_t size, uint8_t pad, Bytes& codes);
std::string KanaToRomaji(const std::string& text);
std::string RomajiToKana(const std::string& text);

} // namespace tarvel_save
