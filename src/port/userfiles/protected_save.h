#pragma once

// Protected save writing: every save file the running game produces (the console's SRAM and flash files, and
// later the handheld saves) is replaced through a synced temporary file beside it, after a copy of the file it
// replaces has been put into the save's ".backups" folder (five earlier versions kept). A failed write leaves
// the save exactly as it was and yields a sentence for the user, which goes to the save-failure mailbox that
// the main loop empties.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace Port {

// ---- Protected writes ----
// The largest earlier version a protected write copies into the backups by default: saves are far smaller (the
// console's 32 KiB SRAM and 128 KiB flash, battery RAM of at most 128 KiB), so a larger file in a save's place is
// no save and is left as it is, the write refused.
inline constexpr uint64_t kLargestBackedUpSave = uint64_t{1} << 20;
// Replaces the file at source with size bytes; false with a sentence in error, the file then unchanged. The earlier
// version is backed up only when it holds at most `largestKept` bytes.
bool WriteProtectedSave(const std::filesystem::path& source, const uint8_t* data, size_t size, std::string& error,
                        uint64_t largestKept = kLargestBackedUpSave);
// Creates the file p, which must not exist yet, writes the bytes and syncs them to the disk: through a temporary
// file beside it, so that p appears whole or not at all. An error that begins with kWriteNewUnfinished says that the
// bytes could not be written (a full disk); one that begins "Cannot create file: " that the file could not be made
// or named.
inline constexpr std::string_view kWriteNewUnfinished = "Could not finish writing: ";
bool WriteNew(const std::filesystem::path& p, const uint8_t* data, size_t size, std::string& error);
// Nanoseconds since the Unix epoch, a hyphen and a run-wide serial number: never repeats within a run.
std::string Unique();
// The path's text as UTF-8 (on this platform its own bytes), as messages and by-name opens use it.
std::string PathUtf8(const std::filesystem::path& path);
std::FILE* OpenFileUtf8(const std::filesystem::path& path, const char* mode);

// Number of ".bak" copies a save's backup folder keeps. Only the copies a protected write named are counted and
// removed: any other file there, and the file a link there names, stay (the folder itself may be a link).
inline constexpr size_t kSaveBackupsKept = 5;

// ---- Save-failure mailbox ----
// Queues a failure for the user. Each distinct failure is queued once until a save succeeds again, so a save
// that keeps failing the same way does not flood the user, while a new kind of failure is always told.
void ReportSaveFailure(const std::string& message);
// The oldest failure not yet shown, removed from the mailbox; empty when none waits.
std::string TakeSaveFailure();

// ---- Tests ----
enum class ProtectedSaveStage {
    TemporaryWritten, // the new bytes are synced in the temporary file; nothing else has happened
    BeforeRename,     // the backup is made; the rename comes next
};
// Called at each stage of every protected write (a test may end the process there).
void SetProtectedSaveStageHookForTesting(void (*hook)(ProtectedSaveStage stage));

} // namespace Port

namespace Port::ProtectedSaves {

// No save backed up yet in this run and no stage hook, as at program start. (The failure mailbox has a reset of its
// own, Port::SaveFailures::Reset.)
void Reset();

} // namespace Port::ProtectedSaves
