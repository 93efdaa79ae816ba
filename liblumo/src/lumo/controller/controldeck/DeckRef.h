#pragma once

// A weak link from a controller part back to its deck, so that the deck's ownership tree has no cycle.

#include <cstddef>
#include <memory>

namespace Lumo {

class ControlDeck;

// How controllers and mappings hold the deck that owns them: weakly, since the deck owns them through its ports and
// a strong link back would keep the whole tree alive forever. Reads like the shared pointer it replaces.
class DeckRef {
public:
    DeckRef() = default;
    DeckRef(std::shared_ptr<ControlDeck> deck) : mDeck(std::move(deck)) {} // NOLINT: implicit on purpose
    DeckRef& operator=(std::shared_ptr<ControlDeck> deck) {
        mDeck = std::move(deck);
        return *this;
    }

    std::shared_ptr<ControlDeck> Get() const { return mDeck.lock(); }
    operator std::shared_ptr<ControlDeck>() const { return mDeck.lock(); } // NOLINT: implicit on purpose
    std::shared_ptr<ControlDeck> operator->() const { return mDeck.lock(); }
    explicit operator bool() const { return !mDeck.expired(); }
    bool operator==(std::nullptr_t) const { return mDeck.expired(); }

private:
    std::weak_ptr<ControlDeck> mDeck;
};

} // namespace Lumo
