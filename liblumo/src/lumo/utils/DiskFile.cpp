/*
 * Reads whole files as text, turning every failure into empty text.
 */
#include "lumo/utils/DiskFile.h"

#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StringHelper.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

std::string DiskFile::ReadAllText(const std::string& path) {
    auto text = Lumo::RegularFile::ReadAll(path, static_cast<uint64_t>(std::numeric_limits<int32_t>::max() - 1));
    if (!text) {
        return {};
    }
    // Cuts at the first NUL, so the five bytes "ab\0cd" become "ab"; without one the length stays.
    text->resize(std::strlen(text->c_str()));
    return std::move(*text);
}

std::vector<std::string> DiskFile::ReadAllLines(const std::string& path) {
    return StringHelper::Split(ReadAllText(path), "\n");
}
