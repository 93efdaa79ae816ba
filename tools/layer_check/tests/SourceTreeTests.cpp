/*
 * Writes a small tree under the test temp directory, reads it back through ReadTree and compares
 * the set of returned paths with the ones meant to be kept. Each file holds its own path as text,
 * so one loop checks both which files were read and what was read from them.
 */
#include "../SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using LayerCheck::SourceFile;

// Every source of a tree, wherever it lies, but none of what builds and tools write.
TEST(SourceTree, ReadsEveryFolderButBuildAndHiddenOnes) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "layer_check_tree";
    std::filesystem::remove_all(root);
    // A folder named build is left out only at the top, and "rebuild" merely ends in that word.
    const std::vector<std::string> kept = {"src/port/os/clock.cpp", "engine2/loop.cpp", "main.cpp",
                                           "tools/build/helper.cpp", "rebuild/a.h"};
    const std::vector<std::string> skipped = {"build/dev/generated.cpp", "build-asan/a.cpp", ".git/hooks/a.c",
                                              "src/.cache/b.h", "src/port/notes.txt"};
    for (const std::vector<std::string>* list : {&kept, &skipped}) {
        for (const std::string& path : *list) {
            std::filesystem::create_directories((root / path).parent_path());
            std::ofstream(root / path) << "// " << path << "\n";
        }
    }
    std::set<std::string> read;
    for (const SourceFile& file : LayerCheck::ReadTree(root)) {
        EXPECT_EQ(file.Text, "// " + file.Path + "\n");
        read.insert(file.Path);
    }
    EXPECT_EQ(read, std::set<std::string>(kept.begin(), kept.end()));
    std::filesystem::remove_all(root);
}

} // namespace
