/*
 * Sorts incoming lines by looking each up in a set of those already let through, and turns the two
 * counts of held-back lines into one sentence on demand.
 */
#include "lumo/log/RepeatedLineFilter.h"

namespace Lumo {

bool RepeatedLineFilter::Admit(std::string_view line) {
    const std::string key(line);
    if (mSeen.contains(key)) {
        ++mRepeats;
        return false;
    }
    // Tested after the lookup, so a remembered line still counts as a repeat when the set is full.
    if (mSeen.size() >= mCapacity) {
        ++mUnremembered;
        return false;
    }
    mSeen.insert(key);
    return true;
}

std::string RepeatedLineFilter::TakeSummary(std::string_view source) {
    if (mRepeats == 0 && mUnremembered == 0) {
        return {};
    }
    const auto counted = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // One repeat with three remembered lines reads "1 repeat not logged (3 different lines logged
    // once each)".
    std::string text = std::string(source) + ": " + counted(mRepeats, "repeat", "repeats") + " not logged (" +
                       counted(mSeen.size(), "different line", "different lines") + " logged once each)";
    if (mUnremembered != 0) {
        text += "; " + counted(mUnremembered, "new line", "new lines") + " not logged past " +
                std::to_string(mCapacity) + " different ones";
    }
    mRepeats = 0;
    mUnremembered = 0;
    return text;
}

} // namespace Lumo
