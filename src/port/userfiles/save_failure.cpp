#include "port/userfiles/save_failure.h"

#include "lumo/utils/StateRecords.h"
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

// Guarded by MailboxState::lock.
struct MailboxRecord {
    std::deque<std::string> waiting; // not yet taken by the main loop, oldest first
    std::set<std::string> told;      // keys of failures queued since the last success
    bool operator==(const MailboxRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct MailboxState {
    std::mutex lock;
    MailboxRecord record;
};

MailboxState& TheMailboxState() {
    static MailboxState sState;
    return sState;
}

[[maybe_unused]] const bool kSaveFailuresRegistered =
    Lumo::StateRecords::Register("save-failure mailbox", TheMailboxState().record);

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
    MailboxState& state = TheMailboxState();
    std::lock_guard lock(state.lock);
    if (!state.record.told.insert(FailureKey(message)).second || state.record.waiting.size() >= kMaxWaiting) {
        return;
    }
    state.record.waiting.push_back(message);
}

std::string TakeSaveFailure() {
    MailboxState& state = TheMailboxState();
    std::lock_guard lock(state.lock);
    if (state.record.waiting.empty()) {
        return {};
    }
    std::string message = std::move(state.record.waiting.front());
    state.record.waiting.pop_front();
    return message;
}

void NoteSaveSucceeded() {
    MailboxState& state = TheMailboxState();
    std::lock_guard lock(state.lock);
    state.record.told.clear();
}

void SaveFailures::Reset() {
    MailboxState& state = TheMailboxState();
    std::lock_guard lock(state.lock);
    state.record = {};
}

} // namespace Port
