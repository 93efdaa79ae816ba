#pragma once

// One archive entry on its way from an archive through the loader to a factory.

#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace Lumo {
class BinaryReader;

// The contents of one archive entry. Archives fill Buffer and IsLoaded; the resource loader moves BufferOffset past
// a header and sets Reader. Every load gets a File of its own.
struct File {
    std::shared_ptr<std::vector<char>> Buffer;
    size_t BufferOffset = 0;
    std::variant<std::shared_ptr<tinyxml2::XMLDocument>, std::shared_ptr<BinaryReader>> Reader;
    bool IsLoaded = false;
};
} // namespace Lumo
