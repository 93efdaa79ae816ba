/*
 * Keeps the process-wide control deck in a record registered with StateRecords and forwards the
 * block and unblock calls to it. Both calls take their own strong reference under the lock and use
 * the deck after releasing it, so a deck replaced meanwhile lives until the call ends.
 */
#include "liblumo/bridge/controllerbridge.h"

#include "lumo/utils/StateRecords.h"

#include <mutex>
#include <utility>

namespace {
struct ControlDeckBridgeState {
    // Installed at composition; the teardown takes it out again.
    std::shared_ptr<Lumo::ControlDeck> controlDeck;
    // Compares the pointers, not the decks behind them: two records are equal when both hold the
    // same deck or both hold none.
    bool operator==(const ControlDeckBridgeState&) const = default;
};

// Guards sControlDeckBridge; a mutex, so kept beside the record.
std::mutex sDeckLock;
ControlDeckBridgeState sControlDeckBridge; // guarded by sDeckLock
[[maybe_unused]] const bool kControlDeckBridgeRegistered =
    Lumo::StateRecords::Register("console bridges, control deck", sControlDeckBridge);
} // namespace

void ControllerSetControlDeck(std::shared_ptr<Lumo::ControlDeck> controlDeck) {
    std::lock_guard lock(sDeckLock);
    sControlDeckBridge.controlDeck = std::move(controlDeck);
}

std::shared_ptr<Lumo::ControlDeck> ControllerGetControlDeck() {
    std::lock_guard lock(sDeckLock);
    return sControlDeckBridge.controlDeck;
}

extern "C" void ControllerBlockGameInput(uint16_t inputBlockId) {
    if (auto deck = ControllerGetControlDeck()) {
        deck->BlockGameInput(inputBlockId);
    }
}

extern "C" void ControllerUnblockGameInput(uint16_t inputBlockId) {
    if (auto deck = ControllerGetControlDeck()) {
        deck->UnblockGameInput(inputBlockId);
    }
}
