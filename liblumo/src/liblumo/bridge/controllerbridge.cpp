#include "liblumo/bridge/controllerbridge.h"

#include <mutex>
#include <utility>

namespace {
std::mutex sDeckLock;
std::shared_ptr<Lumo::ControlDeck> sControlDeck; // guarded by sDeckLock
} // namespace

void ControllerSetControlDeck(std::shared_ptr<Lumo::ControlDeck> controlDeck) {
    std::lock_guard lock(sDeckLock);
    sControlDeck = std::move(controlDeck);
}

std::shared_ptr<Lumo::ControlDeck> ControllerGetControlDeck() {
    std::lock_guard lock(sDeckLock);
    return sControlDeck;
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
