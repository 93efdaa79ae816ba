/*
 * Points file descriptor 2 at an unnamed temporary file and keeps a duplicate of the old
 * descriptor, which the destructor puts back. Each query rereads the whole file, so it sees what
 * has arrived by then.
 */
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace Fakes {

// Sends standard error to a temporary file for its lifetime, readable while still capturing (trace lines
// written by background threads can be awaited).
class StderrCapture {
public:
    StderrCapture() {
        // Text still buffered belongs to the old target, so it must leave before the descriptor
        // changes.
        std::fflush(stderr);
        mFile = std::tmpfile();
        mSaved = dup(2);
        dup2(fileno(mFile), 2);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(mSaved, 2);
        close(mSaved);
        std::fclose(mFile);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() const {
        std::fflush(stderr);
        std::string text;
        char buf[4096];
        off_t at = 0;
        // pread takes its own offset, so reading doesn't move the file position that descriptor 2
        // shares and writes at.
        for (ssize_t n; (n = pread(fileno(mFile), buf, sizeof buf, at)) > 0; at += n) {
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
    size_t Count(const std::string& part) const {
        const std::string all = Text();
        size_t count = 0;
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size())) {
            count++;
        }
        return count;
    }

private:
    std::FILE* mFile;
    int mSaved;
};

} // namespace Fakes
