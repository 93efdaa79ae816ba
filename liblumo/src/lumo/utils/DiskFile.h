#pragma once

#include <string>
#include <vector>

// Whole-file text readers.
class DiskFile {
public:
    // The file's bytes up to the first NUL byte; the empty text when it cannot be opened or read.
    static std::string ReadAllText(const std::string& path);
    // ReadAllText cut at every line feed; carriage returns stay, and a final line feed gives an empty last line.
    static std::vector<std::string> ReadAllLines(const std::string& path);
};
