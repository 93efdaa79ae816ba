/*
 * Opens the archive that the program carries as a byte array, reads the entries it lists, then
 * finds one of them again through an archive manager. The archive gets a pointer and a size, so
 * its content comes from memory and the name is only a label.
 */
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/Kz2Archive.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"

#include "BuiltinArchive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
TEST(BuiltinArchive, OpensFromTheProgramsOwnBytes) {
    Fakes::LogCapture log;
    const auto resources = Fakes::ArchiveResourceManager::Make();
    ASSERT_GT(gPortKz2Size, 0u);
    auto archive =
        std::make_shared<Lumo::Kz2Archive>("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size, resources, nullptr);
    archive->Load();
    ASSERT_TRUE(archive->IsInitialized());
    EXPECT_EQ(archive->GetManifest().Name, "quenlow.kz2 (built in)");
    EXPECT_TRUE(archive->HasFile("port/placeholder.txt"));
    for (const auto& [hash, path] : *archive->ListFiles()) {
        const auto file = archive->LoadFile(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_FALSE(file->Buffer->empty()) << path;
    }
    // Getting the same pointer back shows that the manager takes on the loaded archive and does
    // not open another.
    ASSERT_EQ(resources->GetArchiveManager()->AddArchive(archive), archive);
    EXPECT_NE(resources->GetArchiveManager()->LoadFile("port/placeholder.txt"), nullptr);
    EXPECT_FALSE(log.Contains("[error]"));
}
} // namespace
