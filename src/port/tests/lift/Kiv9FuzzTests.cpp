// Feeds the decoders seeded random and mutated streams and containers for a bounded count; under the address
// sanitizer any read or write outside the given buffers fails the run.

#include "port/lift/kiv9.h"

#include "fakes/Kiv9Encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Applies to each test separately; the generators have fixed seeds, so a failing iteration comes
// back when the same build runs again.
constexpr int kIterations = 4000;

// Gives 1 to 3000 bytes, never none, drawn from 1 to 16 different values, so the data is full of
// repeats for the encoder to refer back to.
std::vector<uint8_t> Seed(std::mt19937& rng) {
    std::vector<uint8_t> data(1 + rng() % 3000);
    const uint32_t alphabet = 1 + rng() % 16;
    for (auto& b : data) {
        b = static_cast<uint8_t>(rng() % alphabet);
    }
    return data;
}

void Mutate(std::vector<uint8_t>& v, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    // An edit may cut the vector down to nothing, and the modulo by its size would then divide by
    // zero.
    for (int e = 0; e < edits && !v.empty(); e++) {
        switch (rng() % 5) {
        case 0:
            v[rng() % v.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            v[rng() % v.size()] = static_cast<uint8_t>(rng());
            break;
        case 2:
            v.resize(rng() % (v.size() + 1));
            break;
        case 3: // a header word: sizes and offsets are where trust goes wrong
            if (v.size() >= 16) {
                // Picks the word at byte 4, 8 or 12 and sets it to any 32-bit value or to one at
                // most 63 past the size, close to the bounds checks.
                Fakes::PutBe32(v, 4 * (1 + rng() % 3),
                               rng() % 2 ? static_cast<uint32_t>(rng())
                                         : static_cast<uint32_t>(rng() % (v.size() + 64)));
            }
            break;
        default:
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(rng() % (v.size() + 1)), static_cast<uint8_t>(rng()));
            break;
        }
    }
}

// Exactly-sized heap copies, so the sanitizer sees any step past either end.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& v) {
    // An emptied vector still gets one byte here, while the decoder is told a size of 0.
    auto p = std::make_unique<uint8_t[]>(v.size() + (v.empty() ? 1 : 0));
    std::copy(v.begin(), v.end(), p.get());
    return p;
}

TEST(Kiv9Fuzz, MutatedStreamsNeverPassTheirBuffers) {
    std::mt19937 rng(0x6b697639);
    for (int i = 0; i < kIterations; i++) {
        const auto data = Seed(rng);
        auto stream = Fakes::Kiv9Encode(data);
        Mutate(stream, rng);
        const auto src = Exact(stream);
        // Half the runs offer exactly the original size, the others anything from 0 to 99 bytes
        // above it.
        const size_t capacity = rng() % 2 ? data.size() : rng() % (data.size() + 100);
        auto dst = std::make_unique<uint8_t[]>(capacity + 1);
        const auto r = Port::Kiv9::Decode(src.get(), stream.size(), dst.get(), capacity);
        ASSERT_LE(r.written, capacity);
        if (r.ok) {
            // Compared with the size in the mutated stream and not with data.size(), since an edit
            // may have changed the header and left a stream that still decodes.
            ASSERT_EQ(r.written, Port::Kiv9::DeclaredSize(src.get(), stream.size()));
        } else {
            ASSERT_NE(r.error, nullptr);
        }
    }
}

TEST(Kiv9Fuzz, MutatedContainersNeverPassTheirBuffers) {
    std::mt19937 rng(0x50455253);
    for (int i = 0; i < kIterations; i++) {
        const auto data = Seed(rng);
        const uint32_t size2 = static_cast<uint32_t>(data.size() + rng() % 64);
        // The patch offset lies inside the asset, but its four bytes may not: with size2 at 100,
        // offset 98 covers 98 to 101.
        auto container = Fakes::PersSzp(Fakes::Kiv9Encode(data), static_cast<uint32_t>(data.size()), size2,
                                        {{{{1, 2, 3, 4}}, static_cast<uint32_t>(rng() % size2)}});
        Mutate(container, rng);
        if (rng() % 2 && container.size() >= 24) {
            // Hits one of the words at 8, 12, 16 and 20 with a value below 5000, small enough to
            // pass for a real size or offset.
            Fakes::PutBe32(container, 8 + 4 * (rng() % 4), static_cast<uint32_t>(rng() % 5000));
        }
        const auto src = Exact(container);
        Port::Kiv9::Container header;
        if (!Port::Kiv9::ParseContainer(src.get(), container.size(), header, nullptr)) {
            continue;
        }
        // size2 may be any 32-bit value by now; widening before the addition keeps 0xFFFFFFFF + 1
        // from wrapping to a modulo by zero.
        const size_t capacity = rng() % 2 ? header.size2 : rng() % (size_t{header.size2} + 1);
        // Skips destinations above 16 MiB, which a mutated size2 could otherwise push towards 4
        // GiB.
        if (capacity > (1u << 24)) {
            continue;
        }
        auto dst = std::make_unique<uint8_t[]>(capacity + 1);
        const auto r = Port::Kiv9::DecodeContainer(src.get(), container.size(), header, dst.get(), capacity);
        ASSERT_LE(r.written, capacity);
    }
}

} // namespace
