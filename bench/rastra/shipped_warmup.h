// The combiner pairs of the shipped shader warm-up list, read from the built-in archive as the port reads them.
#pragma once

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<uint64_t, uint64_t>> ShippedWarmupKeys(Lumo::ResourceManager& resources) {
    std::vector<std::pair<uint64_t, uint64_t>> keys;
    auto file = resources.GetArchiveManager()->LoadFile("port/shader_warmup.txt");
    if (!file || !file->Buffer) {
        return keys;
    }
    std::istringstream lines(std::string(file->Buffer->begin(), file->Buffer->end()));
    for (std::string line; std::getline(lines, line);) {
        unsigned long long a = 0;
        unsigned long long b = 0;
        if (std::sscanf(line.c_str(), "%llx %llx", &a, &b) == 2) {
            keys.emplace_back(a, b);
        }
    }
    return keys;
}
