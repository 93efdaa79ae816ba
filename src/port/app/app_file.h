#pragma once

// Data files of the text and font code: a copy in the application directory wins, else the file of the same path
// in the archives (the built-in one first, later ones winning). The current directory is never searched.

#include <string>

namespace Port {

// True with the file's bytes in out and, when where is given, the path it came from (an archive path followed by
// " (built in)"). False when neither holds it: out is unchanged and where names the application-directory path.
bool ReadAppFile(const std::string& relPath, std::string& out, std::string* where);

} // namespace Port
