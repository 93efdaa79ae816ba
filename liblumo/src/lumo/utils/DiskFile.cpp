#include "lumo/utils/DiskFile.h"

#include "lumo/utils/StringHelper.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

std::string DiskFile::ReadAllText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary | std::ios::ate);
    if (!stream) {
        return {};
    }
    const std::streamoff size = stream.tellg();
    if (size <= 0 || size > std::numeric_limits<int32_t>::max() - 1) {
        return {};
    }
    std::string buffer(static_cast<size_t>(size) + 1, '\0');
    stream.seekg(0);
    stream.read(buffer.data(), size);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::vector<std::string> DiskFile::ReadAllLines(const std::string& path) {
    return StringHelper::Split(ReadAllText(path), "\n");
}
