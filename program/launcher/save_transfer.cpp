#include "program/launcher/save_transfer.h"

#include "port/devices/frist_sram.h"
#include "port/userfiles/protected_save.h"
#include "program/launcher/setup_check.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace Port {

namespace {

constexpr int kImportAttempts = 10000;
// An export's name is new each time: one found taken was made since, on purpose.
constexpr int kExportAttempts = 10;

std::atomic<void (*)(const fs::path&)> sTransferCheckedHook{nullptr};

void AtTransferChecked(const fs::path& save) {
    if (const auto hook = sTransferCheckedHook.load()) {
        hook(save);
    }
}

fs::path ImportCandidate(const fs::path& folder, const std::string& stem, int attempt) {
    std::string name = stem + "-imported";
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return folder / (name + ".sra");
}

bool Occupied(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error)) && !error;
}

constexpr const char* kNotARawSave = "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file.";

// "1,000": the way the sizes of saves are written for people.
std::string GroupedDigits(uintmax_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// The refusal alone read like a file that could not be opened: one of another size says its size.
std::string WrongSizeImport(uintmax_t size) {
    return std::string(kNotARawSave) + " It holds " + GroupedDigits(size) + (size == 1 ? " byte" : " bytes") +
           ", not " + GroupedDigits(FristSram::kImageSize) + ".";
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// A names file whose copy was killed half way left its temporary (<name>.western.<process>.<n>.tmp, before names
// files were written as any new file is) beside the save it belongs to, under a name no later write of that file
// uses again: those of processes no longer running go, by the rule of the other temporaries.
void SweepNamesTemporaries(const fs::path& folder) {
    const std::string suffix = FristSram::WesternSidePath("");
    Lumo::Temporaries::Sweep(PathUtf8(folder), [&suffix](std::string_view of) { return of.ends_with(suffix); });
}

} // namespace

bool NormalizeFristSave(const std::vector<uint8_t>& source, std::vector<uint8_t>& normalized, std::string& error) {
    return FristSram::Normalize(source, normalized, nullptr, error);
}

SideFileCopy CopyWesternSideFile(const fs::path& save, const fs::path& destination, std::string& error) {
    const fs::path side = FristSram::WesternSidePath(PathUtf8(save));
    std::error_code ec;
    const fs::file_status status = fs::status(side, ec);
    if (ec || !fs::exists(status)) {
        return SideFileCopy::None;
    }
    const std::string failed = "Could not copy the Western names file (" + PathUtf8(side.filename()) + "): ";
    // Read only up to the size a names file comes to, and written whole or not at all.
    const Lumo::RegularFile::Contents names = Lumo::RegularFile::Read(PathUtf8(side), FristSram::kMaxWesternSideBytes);
    if (!names.Ok()) {
        error = failed + "it " + names.Reason();
        return SideFileCopy::Failed;
    }
    // A new file, which replaces nothing: a link put at the name after it was found free keeps it, and the file it
    // names keeps its bytes.
    const Lumo::AtomicFile::Outcome copied =
        Lumo::AtomicFile::WriteNew(FristSram::WesternSidePath(PathUtf8(destination)), names.Bytes);
    if (copied.Result == Lumo::AtomicFile::WriteResult::CannotReplace && copied.Error == EEXIST) {
        return SideFileCopy::Taken;
    }
    if (!copied.Written()) {
        error = failed + std::generic_category().message(copied.Error);
        return SideFileCopy::Failed;
    }
    return SideFileCopy::Carried;
}

bool ImportFristSave(const fs::path& source, const fs::path& directory, std::string& imported, std::string& error) {
    imported.clear();
    std::vector<uint8_t> bytes;
    if (!Launcher::ReadWithin(source, bytes, FristSram::kImageSize)) {
        // A file that opens but cannot be read whole is told apart from one of the wrong size.
        std::error_code ec;
        const uintmax_t size = fs::file_size(source, ec);
        error = ec                              ? kNotARawSave
                : size == FristSram::kImageSize ? "Could not read the complete save file."
                                                : WrongSizeImport(size);
        return false;
    }
    if (bytes.size() != FristSram::kImageSize) {
        error = WrongSizeImport(bytes.size());
        return false;
    }
    std::vector<uint8_t> normalized;
    if (!NormalizeFristSave(bytes, normalized, error)) {
        return false;
    }
    const fs::path folder = directory / "saves";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "Cannot create the saves folder beside the launcher: " + ec.message();
        return false;
    }
    SweepNamesTemporaries(folder);
    const std::string stem = PathUtf8(source.stem());
    for (int attempt = 1; attempt <= kImportAttempts; ++attempt) {
        const fs::path candidate = ImportCandidate(folder, stem, attempt);
        const fs::path names = FristSram::WesternSidePath(PathUtf8(candidate));
        // An orphaned names file must not be adopted by the new save.
        if (Occupied(names) || Occupied(candidate)) {
            continue;
        }
        AtTransferChecked(candidate);
        // The names go first: an import cut between the two files leaves a names file that no save adopts (the
        // next import passes its name by), never the save without the names of its Western creatures.
        const SideFileCopy copied = CopyWesternSideFile(source, candidate, error);
        if (copied == SideFileCopy::Taken) {
            continue;
        }
        if (copied == SideFileCopy::Failed) {
            return false;
        }
        std::string writeError;
        if (!WriteNew(candidate, normalized.data(), normalized.size(), writeError)) {
            if (copied == SideFileCopy::Carried) {
                RemoveQuietly(names);
            }
            if (Occupied(candidate)) {
                continue;
            }
            // The sentence the user sees names no cause (a name too long for the file system, a full disk): the
            // log does.
            SPDLOG_WARN("Import of {}: {}", PathUtf8(source), writeError);
            error = writeError.starts_with(kWriteNewUnfinished) ? "Could not finish writing the imported save."
                                                                : "Cannot write the imported save beside the launcher.";
            return false;
        }
        imported = PathUtf8(candidate);
        return true;
    }
    error = "Too many imports with this name. Choose another save filename.";
    return false;
}

bool ExportFristSave(const fs::path& source, const fs::path& directory, std::string& exported, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Launcher::ReadWithin(source, bytes, FristSram::kImageSize)) {
        // The sentence names no cause; the log does, for a file that is there (a missing one is what "yet" says).
        if (const Lumo::RegularFile::Contents read = Lumo::RegularFile::Read(PathUtf8(source), FristSram::kImageSize);
            read.Result != Lumo::RegularFile::Problem::Missing) {
            SPDLOG_WARN("Export of {}: it {}", PathUtf8(source), read.Ok() ? "could not be read whole" : read.Reason());
        }
        error = "No readable Tarvel cartridge save to export yet.";
        return false;
    }
    std::vector<uint8_t> normalized;
    if (!NormalizeFristSave(bytes, normalized, error)) {
        return false;
    }
    const fs::path folder = directory / "exports";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "Cannot create exports folder: " + ec.message();
        return false;
    }
    SweepNamesTemporaries(folder);
    for (int attempt = 0; attempt < kExportAttempts; ++attempt) {
        const fs::path target = folder / ("tarvel-" + Unique() + ".sra");
        const fs::path names = FristSram::WesternSidePath(PathUtf8(target));
        if (Occupied(names) || Occupied(target)) {
            continue;
        }
        AtTransferChecked(target);
        // The names first, as for an import.
        const SideFileCopy copied = CopyWesternSideFile(source, target, error);
        if (copied == SideFileCopy::Taken) {
            continue;
        }
        if (copied == SideFileCopy::Failed) {
            return false;
        }
        if (!WriteNew(target, normalized.data(), normalized.size(), error)) {
            if (copied == SideFileCopy::Carried) {
                RemoveQuietly(names);
            }
            if (Occupied(target)) {
                continue;
            }
            return false;
        }
        exported = PathUtf8(target);
        return true;
    }
    error = "Cannot find a free name for the export in " + PathUtf8(folder) + ".";
    return false;
}

void SetTransferCheckedHookForTesting(void (*hook)(const fs::path& save)) {
    sTransferCheckedHook.store(hook);
}

} // namespace Port
