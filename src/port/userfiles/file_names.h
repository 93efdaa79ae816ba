#pragma once

#include <string>

namespace Port {

// The path with its file name's extension replaced by `extension` (".sav"), or `extension` appended when the file
// name has none. A dot in a folder name is not an extension: "carts.old/uzo" gives "carts.old/uzo.sav" (also with
// a backslash as the separator).
std::string WithExtension(const std::string& path, const std::string& extension);

} // namespace Port
