#pragma once

// The run journal, "saves/last_run.log": a line when a run starts and one when it ends (with its status and why), so
// that the diagnostics report, which reads only the last 16 KiB of each log, covers many runs even where the full log
// covers only the last few. Lines read "[2026-01-02 03:04:05] text", in local time.

#include <cstddef>
#include <string>
#include <string_view>

namespace Port::RunJournal {

inline constexpr const char* kFileName = "saves/last_run.log";
// A journal larger than this is cut back to its last kKeptBytes (whole lines) when a run starts.
inline constexpr size_t kMaxBytes = 64 * 1024;
inline constexpr size_t kKeptBytes = 32 * 1024;

// Starts the journal at `path` (its folder made when missing), cut back when it has grown too large, and appends
// `startLine`. A path that cannot hold a file of the program's own (a FIFO, a folder, a symbolic link, whose file is
// then left alone) leaves the journal off, with a warning; a journal with other names (a hard link) is replaced by a
// copy of its own, the other names keeping the old file, and a warning says so.
void Open(const std::string& path, std::string_view startLine);

// Appends one line; nothing before Open. A line break inside `text` is written as a blank.
void Append(std::string_view text);

// The same from a signal handler: no allocation, no lock, no time-zone lookup (the offset from UTC is the one taken
// at Open). Async-signal-safe.
void AppendFromSignal(const char* text);

// The journal line's time stamp for a time in seconds since the epoch and an offset from UTC in seconds:
// "[2026-01-02 03:04:05] " into `out` (at least 23 bytes); returns its length. Async-signal-safe.
size_t FormatStamp(char* out, long long epochSeconds, long utcOffset);

// No journal, as before the first Open (tests).
void Close();

} // namespace Port::RunJournal
