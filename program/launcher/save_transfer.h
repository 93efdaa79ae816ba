#pragma once

// Console saves in and out of the program: an import is checked, put in the console's byte order and written as a
// new file under "saves"; an export writes a normalised copy under "exports". Both carry the ".western" names file
// along. Neither changes the source or an existing file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Port {

// The 32 KiB image in the console's byte order, or false with the normaliser's message.
bool NormalizeFristSave(const std::vector<uint8_t>& source, std::vector<uint8_t>& normalized, std::string& error);
enum class SideFileCopy {
    None,    // `save` has no names file
    Carried, // its copy now stands beside `destination`
    Taken,   // the copy's name is taken (a file, a link): it is left as it is, nothing written
    Failed,  // a sentence in `error`, nothing written
};
// Copies the names side file of `save` beside `destination`, when `save` has one, as a new file that takes the place of
// nothing: a name taken since it was checked, a link put there included, is never written through.
SideFileCopy CopyWesternSideFile(const std::filesystem::path& save, const std::filesystem::path& destination,
                                 std::string& error);
// `directory` is the application directory; `imported` / `exported` receive the new file's path.
bool ImportFristSave(const std::filesystem::path& source, const std::filesystem::path& directory, std::string& imported,
                     std::string& error);
bool ExportFristSave(const std::filesystem::path& source, const std::filesystem::path& directory, std::string& exported,
                     std::string& error);

// Tests: called with the save's path once the names of an import or export were found free, before either file is
// made (null: nothing).
void SetTransferCheckedHookForTesting(void (*hook)(const std::filesystem::path& save));

} // namespace Port
