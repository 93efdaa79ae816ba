/*
 * Holds one shared control deck behind a mutex, so setting and getting may happen on different
 * threads and each caller receives its own strong reference.
 */
#include "liblumo/bridge/controldeckbridge.h"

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
