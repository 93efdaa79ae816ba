/*
 * Checks how a resource identifier compares, hashes and exposes its parts, and that a filter keeps
 * its constructor arguments. An identifier holds either a path or a 64-bit hash, together with an
 * owner and a parent archive. Equality and hashing are tested side by side because the identifier
 * also serves as an unordered_map key, where equal keys must hash alike. The archives act merely
 * as parent pointers to compare; no test reads a file from them.
 */
#include "lumo/resource/ResourceFilter.h"
#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/utils/Crc64.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>

namespace {
using Lumo::ResourceIdentifier;

// Each call makes a new object, so two calls with one path give parents that compare unequal.
std::shared_ptr<Lumo::Archive> FolderOn(const std::string& path) {
    return std::make_shared<Lumo::FolderArchive>(path, nullptr, nullptr);
}

TEST(ResourceIdentifier, EqualityNeedsSameKindPathOwnerAndParentObject) {
    const auto archive = FolderOn("pack");
    const auto twin = FolderOn("pack"); // another object on the same folder
    const uint64_t hash = CRC64("shaders/a.glsl");
    struct Case {
        const char* Name;
        ResourceIdentifier Left;
        ResourceIdentifier Right;
        bool Equal;
    };
    const Case cases[] = {
        {"same path", {"shaders/a.glsl", 0, nullptr}, {"shaders/a.glsl", 0, nullptr}, true},
        {"same path and archive", {"shaders/a.glsl", 3, archive}, {"shaders/a.glsl", 3, archive}, true},
        {"same hash", {hash, 0, nullptr}, {hash, 0, nullptr}, true},
        {"other owner", {"shaders/a.glsl", 0, nullptr}, {"shaders/a.glsl", 1, nullptr}, false},
        {"with and without archive", {"shaders/a.glsl", 0, archive}, {"shaders/a.glsl", 0, nullptr}, false},
        {"twin archive objects", {"shaders/a.glsl", 0, archive}, {"shaders/a.glsl", 0, twin}, false},
        {"path against its hash", {"shaders/a.glsl", 0, nullptr}, {hash, 0, nullptr}, false},
        {"path differs in case", {"shaders/a.glsl", 0, nullptr}, {"Shaders/a.glsl", 0, nullptr}, false},
        {"default and empty path", {}, {std::string(), 0, nullptr}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Left == c.Right, c.Equal) << c.Name;
        // Hashes are compared just for equal pairs, since unequal identifiers may collide without
        // breaking a hash map.
        if (c.Equal) {
            EXPECT_EQ(c.Left.GetHash(), c.Right.GetHash()) << c.Name;
            EXPECT_EQ(Lumo::ResourceIdentifierHash{}(c.Left), c.Left.GetHash()) << c.Name;
        }
    }
}

TEST(ResourceIdentifier, AccessorsGiveEmptyValuesForTheOtherKind) {
    const ResourceIdentifier byHash(uint64_t{42}, 7, nullptr);
    EXPECT_TRUE(byHash.IsHash());
    EXPECT_FALSE(byHash.IsPath());
    // Asking for the other kind gives "" or 0 and does not throw. A zero from GetPathHash is
    // therefore ambiguous, and IsHash must be asked to tell a path from a stored hash.
    EXPECT_EQ(byHash.GetPath(), "");
    EXPECT_EQ(byHash.GetPathHash(), 42u);
    EXPECT_EQ(byHash.GetOwner(), 7u);

    ResourceIdentifier byPath("a/b.bin", 0, nullptr);
    EXPECT_TRUE(byPath.IsPath());
    EXPECT_EQ(byPath.GetPathHash(), 0u);
    EXPECT_EQ(std::get<std::string>(byPath.GetPathOrHash()), "a/b.bin");

    const ResourceIdentifier empty;
    EXPECT_TRUE(empty.IsPath());
    EXPECT_EQ(empty.GetPath(), "");
    EXPECT_EQ(empty.GetOwner(), 0u);
    EXPECT_EQ(empty.GetParent(), nullptr);
}

TEST(ResourceIdentifier, HashFollowsChangesBecauseItIsComputedOnEveryCall) {
    ResourceIdentifier id("a/b.bin", 0, nullptr);
    const size_t before = id.GetHash();
    id.SetOwner(5);
    EXPECT_NE(id.GetHash(), before);
    id.SetOwner(0);
    EXPECT_EQ(id.GetHash(), before);
    // Switches the identifier from path to hash. Owner and parent are as they were at the start,
    // so the changed kind alone must alter the hash.
    id.SetHash(CRC64("a/b.bin"));
    EXPECT_TRUE(id.IsHash());
    EXPECT_NE(id.GetHash(), before);
    id.SetPathOrHash(std::string("a/b.bin"));
    EXPECT_EQ(id.GetHash(), before);
    const auto archive = FolderOn("pack");
    id.SetParent(archive);
    EXPECT_EQ(id.GetParent(), archive);
    EXPECT_NE(id.GetHash(), before);
}

TEST(ResourceIdentifier, KeysAHashMap) {
    std::unordered_map<ResourceIdentifier, int, Lumo::ResourceIdentifierHash> cache;
    cache[ResourceIdentifier("a", 0, nullptr)] = 1;
    cache[ResourceIdentifier(CRC64("a"), 0, nullptr)] = 2;
    cache[ResourceIdentifier("a", 1, nullptr)] = 3;
    // Equal to the first key, so it overwrites 1 with 4: four writes leave three entries.
    cache[ResourceIdentifier("a", 0, nullptr)] = 4;
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ((cache[ResourceIdentifier("a", 0, nullptr)]), 4);
}

TEST(ResourceFilter, KeepsWhatItWasMadeWith) {
    const auto archive = FolderOn("pack");
    const Lumo::ResourceFilter filter({"*.png", "*.jpg"}, {"ui/*"}, 9, archive);
    // Reading the fields from a copy covers the constructor and the copying in one go.
    const Lumo::ResourceFilter copy(filter);
    EXPECT_EQ(copy.IncludeMasks, (std::list<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(copy.ExcludeMasks, (std::list<std::string>{"ui/*"}));
    EXPECT_EQ(copy.Owner, 9u);
    EXPECT_EQ(copy.Parent, archive);
}
} // namespace
