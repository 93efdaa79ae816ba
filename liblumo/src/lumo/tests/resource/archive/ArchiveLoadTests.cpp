/*
 * Loads single zip archives from memory and checks what the archive makes of its own metadata. A
 * test lists zip entries, the fixture packs them into an image and puts an archive over it, and
 * the test then calls Load() itself and looks at the manifest, the game version, the index and the
 * captured log. A "version" entry is judged first and "manifest.json" after it, so the expected
 * results depend on that order. Tests that want a versioned archive accepted also pass a resource
 * manager, because without one such an archive does not initialise.
 */
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/Kz2Archive.h"
#include "lumo/utils/Crc64.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"
#include "fakes/ZipWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using Fakes::ZipEntry;
using Fakes::ZipWriter;

// Builds a five byte "version" entry: the byte order mark, then the number. Mark 0 puts the lowest
// byte first and each other mark puts the highest first, so 0x01020304 becomes 00 04 03 02 01 with
// mark 0 and 01 01 02 03 04 with mark 1.
std::string VersionEntry(uint8_t byteOrder, uint32_t version) {
    std::string bytes(1, static_cast<char>(byteOrder));
    for (int i = 0; i < 4; i++) {
        // The shift climbs 0, 8, 16, 24 for mark 0 and falls 24, 16, 8, 0 otherwise.
        const int shift = byteOrder == 0 ? 8 * i : 8 * (3 - i);
        bytes.push_back(static_cast<char>((version >> shift) & 0xFF));
    }
    return bytes;
}

// A zip image in memory and an archive over it; the image lives as long as the fixture.
class ArchiveLoad : public ::testing::Test {
protected:
    // Returns the archive not yet loaded, so a test can choose when Load() runs and what surrounds
    // it. Leave out the resource manager only for archives without a game version, or to see one
    // refused.
    std::shared_ptr<Lumo::Kz2Archive> Make(const std::vector<ZipEntry>& entries,
                                           std::shared_ptr<Lumo::ResourceManager> resourceManager = nullptr) {
        // Each image is a heap object of its own, so the pointer given to an earlier archive stays
        // good when a test makes another one and the list grows.
        mImages.push_back(std::make_unique<std::vector<char>>(ZipWriter::MakeImage(entries)));
        return std::make_shared<Lumo::Kz2Archive>("test.kz2", mImages.back()->data(), mImages.back()->size(),
                                                  std::move(resourceManager), nullptr);
    }

    Fakes::LogCapture mLog;
    std::vector<std::unique_ptr<std::vector<char>>> mImages;
};

// With neither metadata entry there is no version to check, so loading succeeds even without a
// resource manager. The manifest was never filled in and its GameVersion is a plain 0, while the
// archive itself reports 0xFFFFFFFF for "none". The priority stays -1 as no archive manager has
// taken the archive in.
TEST_F(ArchiveLoad, WithoutMetadataIsInitialisedWithAnEmptyManifest) {
    auto archive = Make({{"a.bin", "x"}});
    archive->Load();
    EXPECT_TRUE(archive->IsInitialized());
    EXPECT_FALSE(archive->HasGameVersion());
    EXPECT_EQ(archive->GetGameVersion(), 0xFFFFFFFFu);
    const auto& manifest = archive->GetManifest();
    EXPECT_EQ(manifest.Name, "");
    EXPECT_EQ(manifest.Author, "");
    EXPECT_EQ(manifest.CodeVersion, 0u);
    EXPECT_EQ(manifest.GameVersion, 0u);
    EXPECT_TRUE(manifest.Binaries.empty());
    EXPECT_EQ(archive->GetPriority(), -1);
}

TEST_F(ArchiveLoad, ReadsEveryManifestFieldAndNeverTrustsTheSignature) {
    auto archive = Make({{"manifest.json", R"({
        "name": "Pack", "icon": "icon.png", "author": "Someone", "version": "2.5",
        "website": "https://example.org", "description": "A pack", "license": "MIT",
        "code_version": 3, "main": "main.lua",
        "binaries": {"linux": "bin/pack.so"}, "dependencies": ["base", "extra"],
        "checksum": "abcd", "signature": "c2lnbmVk", "public_key": "a2V5"})"}});
    archive->Load();
    ASSERT_TRUE(archive->IsInitialized());
    const auto& m = archive->GetManifest();
    EXPECT_EQ(m.Name, "Pack");
    EXPECT_EQ(m.Icon, "icon.png");
    EXPECT_EQ(m.Author, "Someone");
    EXPECT_EQ(m.Version, "2.5");
    EXPECT_EQ(m.Website, "https://example.org");
    EXPECT_EQ(m.Description, "A pack");
    EXPECT_EQ(m.License, "MIT");
    EXPECT_EQ(m.CodeVersion, 3u);
    // The JSON has no "game_version", and a manifest that was parsed fills that gap with
    // 0xFFFFFFFF, not 0.
    EXPECT_EQ(m.GameVersion, 0xFFFFFFFFu);
    EXPECT_EQ(m.Main, "main.lua");
    EXPECT_EQ(m.Binaries, (std::map<std::string, std::string>{{"linux", "bin/pack.so"}}));
    EXPECT_EQ(m.Dependencies, (std::vector<std::string>{"base", "extra"}));
    EXPECT_EQ(m.Checksum, "abcd");
    EXPECT_EQ(m.Signature, "c2lnbmVk");
    EXPECT_EQ(m.PublicKey, "a2V5");
    // The checksum, signature and key come back as the text that was written, but stating them
    // sets neither flag.
    EXPECT_FALSE(archive->IsSigned());
    EXPECT_FALSE(archive->IsChecksumValid());
    EXPECT_FALSE(archive->HasGameVersion());
}

// The JSON states 4294967295, which is 0xFFFFFFFF, so it has the same effect as leaving the key
// out. That is also why the archive initialises here without a resource manager.
TEST_F(ArchiveLoad, AbsentManifestKeysTakeTheirDefaults) {
    auto archive = Make({{"manifest.json", R"({"name": "Only a name", "game_version": 4294967295})"}});
    archive->Load();
    const auto& m = archive->GetManifest();
    EXPECT_EQ(m.Name, "Only a name");
    EXPECT_EQ(m.Icon, "");
    EXPECT_EQ(m.Author, "Unknown");
    EXPECT_EQ(m.Version, "1.0");
    EXPECT_FALSE(m.Website.empty());
    EXPECT_EQ(m.Description, "No description provided.");
    EXPECT_EQ(m.License, "All rights reserved");
    EXPECT_EQ(m.CodeVersion, 1u);
    EXPECT_EQ(m.Main, "");
    // 0xFFFFFFFF means the archive has no game version.
    EXPECT_FALSE(archive->HasGameVersion());
    EXPECT_TRUE(archive->IsInitialized());
}

// A manifest is read member by member, and a failure keeps what was read before it. With "author":
// 12 the name "N" and the icon "i.png" are already stored, while text that does not parse as JSON,
// or a name that is absent or not a string, leaves both empty. In each case the archive still
// initialises.
TEST_F(ArchiveLoad, BadManifestsAreLoggedUnderTheirOwnNameAndTheArchiveStays) {
    struct Case {
        const char* Name;
        std::string Json;
        std::string ExpectedName;
        std::string ExpectedIcon;
    };
    const Case cases[] = {
        {"no name", R"({"author": "x"})", "", ""},
        {"name not a string", R"({"name": 5})", "", ""},
        {"author a number", R"({"name": "N", "icon": "i.png", "author": 12, "version": "9"})", "N", "i.png"},
        {"not JSON", "{\"name\": \"N\",", "", ""},
        {"comments", "{\"name\": \"N\" /* c */}", "", ""},
        {"binaries not strings", R"({"name": "N", "binaries": {"linux": 1}})", "N", ""},
        {"dependencies not an array", R"({"name": "N", "dependencies": "base"})", "N", ""},
        {"top level an array", R"(["name"])", "", ""},
    };
    for (const auto& c : cases) {
        // The log is shared by the whole test, so without this a message from an earlier case
        // could satisfy the check for this one.
        mLog.Clear();
        auto archive = Make({{"manifest.json", c.Json}});
        archive->Load();
        EXPECT_TRUE(archive->IsInitialized()) << c.Name;
        EXPECT_TRUE(mLog.Contains("[error] Failed to parse manifest.json for archive test.kz2: ")) << c.Name;
        EXPECT_FALSE(mLog.Contains("metadata.json")) << c.Name;
        const auto& m = archive->GetManifest();
        EXPECT_EQ(m.Name, c.ExpectedName) << c.Name;
        EXPECT_EQ(m.Icon, c.ExpectedIcon) << c.Name;
    }
}

// Defaults are given member by member too, so those after the failing author get none: the license
// is empty although the JSON says MIT, and CodeVersion is 0 where a complete read without the key
// would give 1.
TEST_F(ArchiveLoad, AFailedManifestReadLeavesLaterMembersNeverRead) {
    auto archive = Make({{"manifest.json", R"({"name": "N", "icon": "i.png", "author": 12, "license": "MIT"})"}});
    archive->Load();
    const auto& m = archive->GetManifest();
    EXPECT_EQ(m.Name, "N");
    EXPECT_EQ(m.Icon, "i.png");
    EXPECT_EQ(m.Author, "");
    EXPECT_EQ(m.License, "");
    EXPECT_EQ(m.CodeVersion, 0u);
    EXPECT_EQ(m.GameVersion, 0u);
}

// 0x01020304 reads as 0x04030201 if the order is mistaken, so a mix-up cannot pass unseen. Mark 7
// shows that a mark other than 0 and 1 is read highest byte first.
TEST_F(ArchiveLoad, VersionEntryIsReadInEitherByteOrder) {
    const auto resources = Fakes::ArchiveResourceManager::Make();
    struct Case {
        uint8_t ByteOrder;
        uint32_t Version;
    };
    for (const auto& c : {Case{0, 0x01020304}, Case{1, 0x01020304}, Case{7, 0xCAFEBABE}}) {
        auto archive = Make({{"version", VersionEntry(c.ByteOrder, c.Version)}}, resources);
        archive->Load();
        // The cast makes a failure print the number, as a uint8_t would be streamed as a
        // character.
        EXPECT_TRUE(archive->IsInitialized()) << int(c.ByteOrder);
        EXPECT_TRUE(archive->HasGameVersion());
        EXPECT_EQ(archive->GetGameVersion(), c.Version) << int(c.ByteOrder);
    }
    // Bytes after the fifth are ignored.
    auto longer = Make({{"version", VersionEntry(0, 7) + "trailing"}}, resources);
    longer->Load();
    EXPECT_EQ(longer->GetGameVersion(), 7u);
}

// Version 7 is refused because there is no resource manager through which to validate it, though
// the zip itself is sound.
TEST_F(ArchiveLoad, WithoutResourceManagerAVersionedArchiveIsRefused) {
    auto archive = Make({{"version", VersionEntry(0, 7)}, {"a.bin", "x"}});
    archive->Load();
    EXPECT_FALSE(archive->IsInitialized());
    EXPECT_TRUE(mLog.Contains("[warning] Attempting to load Archive \"test.kz2\" with invalid version 7"));
    // Closed again: nothing can be read from it.
    EXPECT_EQ(archive->GetPooledHandleCount(), 0u);
}

TEST_F(ArchiveLoad, ManifestGameVersionReplacesTheVersionEntryAndIsCheckedAgain) {
    const auto resources = Fakes::ArchiveResourceManager::Make();
    // No archives are given, only the list of accepted versions, so 7 passes and other numbers do
    // not.
    resources->GetArchiveManager()->Init({}, {7});
    auto archive =
        Make({{"version", VersionEntry(0, 5)}, {"manifest.json", R"({"name": "N", "game_version": 7})"}}, resources);
    // The entry's 5 is refused with a warning first, but that is not final: the manifest is still
    // read and its 7 decides.
    archive->Load();
    EXPECT_TRUE(mLog.Contains("invalid version 5"));
    EXPECT_TRUE(archive->IsInitialized());
    EXPECT_EQ(archive->GetGameVersion(), 7u);

    mLog.Clear();
    // The reverse case: the entry's 7 is accepted, then the manifest's 8 takes its place and the
    // archive is refused.
    auto refused =
        Make({{"version", VersionEntry(0, 7)}, {"manifest.json", R"({"name": "N", "game_version": 8})"}}, resources);
    refused->Load();
    EXPECT_FALSE(refused->IsInitialized());
    EXPECT_TRUE(mLog.Contains("[warning] Attempting to load Archive \"test.kz2\" with invalid version 8"));
}

TEST_F(ArchiveLoad, AShortVersionEntryRefusesTheArchiveWithoutThrowing) {
    const auto resources = Fakes::ArchiveResourceManager::Make();
    // The lengths are stated because the text starts with a zero byte, where a plain C string
    // would end. One byte is the mark alone, and four bytes are one short of a whole entry.
    for (const std::string& shortEntry : {std::string("\x00", 1), std::string("\x00\x01\x02\x03", 4)}) {
        mLog.Clear();
        auto archive = Make({{"version", shortEntry}, {"manifest.json", R"({"name": "N"})"}}, resources);
        EXPECT_NO_THROW(archive->Load());
        EXPECT_FALSE(archive->IsInitialized());
        EXPECT_TRUE(mLog.Contains("[error] Failed to read the version entry of archive test.kz2"));
        // The manifest is not read after a damaged version entry.
        EXPECT_EQ(archive->GetManifest().Name, "");
    }
}

TEST_F(ArchiveLoad, IndexIsSharedAndFilterable) {
    auto archive = Make({{"shaders/a.glsl", "a"}, {"shaders/b.glsl", "b"}, {"fonts/c.ttf", "c"}});
    archive->Load();
    const auto index = archive->ListFiles();
    EXPECT_EQ(index->size(), 3u);
    // The zip holds no such entry; only the index learns the path. The list fetched before grows
    // from 3 to 4, which shows that it is the archive's own index and not a copy.
    archive->IndexFile("late/entry.bin");
    EXPECT_EQ(index->size(), 4u);
    EXPECT_TRUE(archive->HasFile("late/entry.bin"));
    EXPECT_TRUE(archive->HasFile(CRC64("shaders/a.glsl")));
    // Paths are compared with their case.
    EXPECT_FALSE(archive->HasFile("Shaders/a.glsl"));

    // A mask gives a list of the matching paths only, keyed by hash as well, and leaves the full
    // index at four.
    const auto shaders = archive->ListFiles("shaders/*");
    EXPECT_EQ(shaders->size(), 2u);
    EXPECT_EQ(shaders->at(CRC64("shaders/b.glsl")), "shaders/b.glsl");
    EXPECT_EQ(archive->ListFiles()->size(), 4u);
}

TEST_F(ArchiveLoad, UnloadClosesAndClearsTheFlag) {
    auto archive = Make({{"a.bin", "x"}});
    archive->Load();
    ASSERT_TRUE(archive->IsInitialized());
    // Reading a file leaves one handle in the pool. Without this step the count of 0 after
    // Unload() would prove nothing.
    ASSERT_NE(archive->LoadFile("a.bin"), nullptr);
    EXPECT_EQ(archive->GetPooledHandleCount(), 1u);
    archive->Unload();
    EXPECT_FALSE(archive->IsInitialized());
    EXPECT_EQ(archive->GetPooledHandleCount(), 0u);
    // The index survives, as a reload indexes the same paths again.
    EXPECT_TRUE(archive->HasFile("a.bin"));
}
} // namespace
