#include "port/userfiles/save_failure.h"

#include "port/userfiles/protected_save.h"

#include <cctype>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace Port {
namespace {

// Waiting failures are few in practice; the cap only keeps a pathological run bounded.
constexpr size_t kMaxWaiting = 32;

std::mutex sFailureMutex;
std::deque<std::string> sWaiting; // guarded by sFailureMutex: not yet taken by the main loop, oldest first
std::set<std::string> sTold;      // guarded by sFailureMutex: keys of failures queued since the last success

// Two reports of the same failure differ only in the temporary file's unique name, which is left out.
std::string FailureKey(const std::string& message) {
    static constexpr std::string_view kTemporary = ".tarvel-save-";
    std::string key;
    size_t at = 0;
    for (size_t found; (found = message.find(kTemporary, at)) != std::string::npos;) {
        const size_t nameStart = found + kTemporary.size();
        size_t nameEnd = nameStart;
        while (nameEnd < message.size() &&
               (std::isdigit(static_cast<unsigned char>(message[nameEnd])) || message[nameEnd] == '-')) {
            nameEnd++;
        }
        key.append(message, at, nameStart - at);
        key += '*';
        at = nameEnd;
    }
    key.append(message, at, std::string::npos);
    return key;
}

} // namespace

void ReportSaveFailure(const std::string& message) {
    std::lock_guard lock(sFailureMutex);
    if (!sTold.insert(FailureKey(message)).second || sWaiting.size() >= kMaxWaiting) {
        return;
    }
    sWaiting.push_back(message);
}

std::string TakeSaveFailure() {
    std::lock_guard lock(sFailureMutex);
    if (sWaiting.empty()) {
        return {};
    }
    std::string message = std::move(sWaiting.front());
    sWaiting.pop_front();
    return message;
}

void NoteSaveSucceeded() {
    std::lock_guard lock(sFailureMutex);
    sTold.clear();
}

void ResetSaveFailuresForTesting() {
    std::lock_guard lock(sFailureMutex);
    sWaiting.clear();
    sTold.clear();
}

} // namespace Port
