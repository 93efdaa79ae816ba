#include "port/text/outline_font.h"

#include "lumo/utils/ByteOrder.h"
#include "port/app/app_file.h"

namespace Port::Text {

FontLoad LoadOutlineFont(const char* relPath, OutlineFont& font, std::string& where) {
    std::string bytes;
    if (!ReadAppFile(relPath, bytes, &where)) {
        return FontLoad::Missing;
    }
    font.data.assign(bytes.begin(), bytes.end());
    const int offset = font.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(font.data.data(), 0);
    if (offset < 0 || stbtt_InitFont(&font.info, font.data.data(), offset) == 0) {
        return FontLoad::NotAFont;
    }
    // unitsPerEm of the head table.
    const int unitsPerEm = Lumo::LoadBe16(font.data.data() + font.info.head + 18);
    font.unitsPerEm = unitsPerEm > 0 ? static_cast<float>(unitsPerEm) : 1000.0f;
    font.ok = true;
    return FontLoad::Loaded;
}

} // namespace Port::Text
