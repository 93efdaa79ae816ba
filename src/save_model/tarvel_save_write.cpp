#include "save_model/tarvel_save.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"
#include "port/devices/frist_sram.h"
#include "port/userfiles/protected_save.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tarvel_save {
namespace {

std::string_view View(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file that the normaliser does not recognise is kept beside the save before anything replaces it: ".bak" holds
// only the latest previous version, so a second write would lose it.
void KeepUnrecognised(const std::string& path, const Bytes& old, std::string* notice) {
    if (old.size() != kSaveSize) {
        return;
    }
    Bytes normalized;
    std::string reason;
    if (FristSram::Normalize(old, normalized, nullptr, reason)) {
        return;
    }
    const std::string copy = path + ".invalid-" + Port::Unique();
    std::string error;
    if (!Port::WriteNew(copy, old.data(), old.size(), error)) {
        throw Error("cannot write " + copy);
    }
    const std::string text = "The save file " + path + " was not a valid save (" + reason + "). A copy was kept as " +
                             copy + " before it was replaced.";
    SPDLOG_WARN("{}", text);
    if (notice != nullptr) {
        *notice = text;
    }
}

} // namespace

void WriteWithBackup(const std::string& path, const Bytes& bytes, std::string* notice, bool consoleSave) {
    namespace AtomicFile = Lumo::AtomicFile;
    const std::string backup = path + ".bak";
    if (notice != nullptr) {
        notice->clear();
    }
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        // ".bak" is the program's own copy: a link in its place, and the file it names, are left alone, and so is
        // the save, before anything is written.
        if (std::string why; !Lumo::RegularFile::CanHoldFile(backup, &why)) {
            throw Error("cannot write " + backup + ": it " + why);
        }
        const Bytes old = ReadFile(path);
        if (consoleSave) {
            KeepUnrecognised(path, old, notice);
        }
        const AtomicFile::Outcome kept = AtomicFile::WriteOwn(backup, View(old));
        if (!kept.Written()) {
            throw Error("cannot write " + backup + (kept.Why.empty() ? "" : ": it " + kept.Why));
        }
    }
    // A link in the save's place stays a link (a save kept in a synced folder): the file it names is replaced.
    std::string why;
    const std::optional<std::string> target = AtomicFile::ResolveTarget(path, why);
    if (!target) {
        throw Error("cannot replace " + path + ": it " + why);
    }
    const std::string temporary = AtomicFile::TemporaryPathFor(*target);
    if (!AtomicFile::WriteSynced(temporary, View(bytes), AtomicFile::Create::Exclusive, *target).Written()) {
        throw Error("cannot write " + temporary);
    }
    const AtomicFile::Outcome replaced = AtomicFile::Replace(temporary, *target);
    if (!replaced.Written()) {
        throw Error("cannot replace " + path);
    }
    Lumo::Temporaries::SweepFor(*target);
    Lumo::Temporaries::SweepFor(backup);
    if (!replaced.FolderSynced) {
        SPDLOG_WARN("{} was replaced, but its folder could not be synced", path);
    }
}

} // namespace tarvel_save
