#include "lumo/log/LogFileSink.h"

#include "lumo/core/Component.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/common.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Lumo {

namespace {

std::size_t OpenedSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

} // namespace

LogFileSink::LogFileSink(std::string path, std::size_t maxBytes, std::size_t rotatedFiles, spdlog::sink_ptr terminal)
    : mPath(std::move(path)), mMaxBytes(maxBytes), mRotatedFiles(rotatedFiles), mTerminal(std::move(terminal)) {
    if (mMaxBytes == 0) {
        throw spdlog::spdlog_ex("a log file may not be limited to no bytes");
    }
    if (!Open()) {
        const int error = errno;
        throw spdlog::spdlog_ex("it " + RegularFile::AppendRefusal(mPath, error));
    }
}

bool LogFileSink::Open() {
    bool replaced = false;
    mFd = RegularFile::OpenToAppendOwnName(mPath, replaced);
    if (mFd < 0) {
        return false;
    }
    if (replaced) {
        mNote = "The log file " + mPath +
                " had other names (a hard link): a new file took its name, and the other names keep their bytes.";
    }
    mSize = OpenedSize(mFd);
    return true;
}

LogFileSink::~LogFileSink() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

std::string LogFileSink::RotatedName(const std::string& path, std::size_t index) {
    if (index == 0) {
        return path;
    }
    // The extension is what follows the last dot of the file's own name, unless that dot starts the name (a hidden
    // file) or ends it.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of('/');
    const bool extension = dot != std::string::npos && dot != 0 && dot != path.size() - 1 &&
                           (slash == std::string::npos || slash + 1 < dot);
    const std::string number = "." + std::to_string(index);
    return extension ? path.substr(0, dot) + number + path.substr(dot) : path + number;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (mFd < 0) {
        return;
    }
    if (msg.level <= spdlog::level::info && msg.source.funcname != nullptr &&
        std::strcmp(msg.source.funcname, Component::kLifecycleLogTag) == 0) {
        return;
    }
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    // Only a file that holds something is rotated: one that a full disk keeps empty would rotate at every line.
    if (mSize + formatted.size() > mMaxBytes && OpenedSize(mFd) > 0) {
        Rotate();
        if (mFd < 0) {
            return;
        }
    }
    if (!mNote.empty()) {
        spdlog::memory_buf_t note;
        formatter_->format(spdlog::details::log_msg(msg.time, spdlog::source_loc{__FILE__, __LINE__, "sink_it_"}, "",
                                                    spdlog::level::warn, mNote),
                           note);
        mNote.clear();
        Append(note);
    }
    Append(formatted);
}

void LogFileSink::Append(const spdlog::memory_buf_t& formatted) {
    const char* data = formatted.data();
    std::size_t left = formatted.size();
    while (left > 0) {
        const ssize_t written = ::write(mFd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw spdlog::spdlog_ex("Failed writing to file " + mPath, written < 0 ? errno : EIO);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        mSize += static_cast<std::size_t>(written);
    }
}

void LogFileSink::flush_() {
    // Every line goes straight to write(): nothing is held back.
}

void LogFileSink::Rotate() {
    ::close(mFd);
    mFd = -1;
    std::string failure;
    std::string dropped;
    bool currentStays = mRotatedFiles == 0;
    for (std::size_t index = mRotatedFiles; index > 0; index--) {
        const std::string from = RotatedName(mPath, index - 1);
        struct stat info {};
        if (::lstat(from.c_str(), &info) != 0) {
            continue;
        }
        // The older names are the program's own too: a link there goes, never what it names. A folder moves up with
        // the files below it until it holds the last name, which then cannot be renamed over.
        const std::string to = RotatedName(mPath, index);
        ::unlink(to.c_str());
        if (::rename(from.c_str(), to.c_str()) == 0) {
            continue;
        }
        // Rotated as far as the chain allows: the file that cannot move up goes, so that the newer ones still can.
        const int error = errno;
        if (failure.empty()) {
            failure = from + " cannot be renamed to " + to + " (" + std::strerror(error) + ")";
            dropped = from;
        }
        if (index == 1) {
            currentStays = true;
        } else {
            ::unlink(from.c_str());
        }
    }
    bool emptied = false;
    if (currentStays) {
        // Kept to its limit all the same: the log goes whole, and a name it has elsewhere keeps its bytes.
        emptied = ::unlink(mPath.c_str()) == 0 || errno == ENOENT;
    }
    if (!failure.empty()) {
        Tell("The log file " + mPath + " could not be rotated whole: " + failure +
             (!currentStays ? "; " + dropped + " was dropped instead, and the newer files moved up."
              : emptied     ? "; the log starts again empty."
                            : "."));
    }
    if (!Open()) {
        const int error = errno;
        Tell("Cannot write the log file " + mPath + " (it " + RegularFile::AppendRefusal(mPath, error) +
             "); logging to the terminal only.");
    }
}

void LogFileSink::Tell(const std::string& text) {
    if (mTerminal != nullptr) {
        mTerminal->log(spdlog::details::log_msg(
            spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)}, "", spdlog::level::warn, text));
    }
}

} // namespace Lumo
