#pragma once

// The log file's sink: the program's own file, appended to and rotated, never written through a link.

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <cstddef>
#include <mutex>
#include <string>

namespace Lumo {

// Lines appended to the log file, which rotates when a line would take it past `maxBytes`: quenlow.log becomes
// quenlow.1.log, quenlow.1.log becomes quenlow.2.log and so on up to `rotatedFiles`, the oldest dropped, as
// spdlog's rotating sink names them. A name that something else holds (a folder at the last one) stops the chain
// there: the file just below it goes instead, and the newer ones move up all the same. The log is the program's own
// file (RegularFile: "The program's own files"): every open of it, the first and the one after each rotation, goes
// through RegularFile::OpenToAppendOwnName, which refuses a symbolic link in its place and lets a file with other
// names keep its bytes under them while a new file takes the log's name (the log's next line says so), and it is
// never emptied in place, whatever the name leads to. What goes wrong after the first open is told on `terminal`
// (a log that cannot be opened again gets no more lines). The components' construction and destruction lines are left
// out (Component::kLifecycleLogTag).
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Throws spdlog::spdlog_ex when the file cannot be opened, with the reason after "it " ("it is a symbolic link,
    // which is not written through").
    LogFileSink(std::string path, std::size_t maxBytes, std::size_t rotatedFiles, spdlog::sink_ptr terminal);
    ~LogFileSink() override;
    LogFileSink(const LogFileSink&) = delete;
    LogFileSink& operator=(const LogFileSink&) = delete;

    // The name of the `index`th older file: the path itself for 0, "logs/quenlow.3.log" for 3.
    static std::string RotatedName(const std::string& path, std::size_t index);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void Rotate();
    void Tell(const std::string& text);
    // Opens the log's name for appending; false when it cannot be.
    bool Open();
    void Append(const spdlog::memory_buf_t& formatted);

    const std::string mPath;
    const std::size_t mMaxBytes;
    const std::size_t mRotatedFiles;
    const spdlog::sink_ptr mTerminal;
    int mFd = -1;          // guarded by mutex_; -1 once the file could not be opened again
    std::size_t mSize = 0; // guarded by mutex_: the bytes the open file holds
    std::string mNote;     // guarded by mutex_: a line about the log itself that goes before the next one
};

} // namespace Lumo
