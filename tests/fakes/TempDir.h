/*
 * Creates a uniquely named folder, builds paths inside it and deletes the tree on destruction. The
 * static helpers move whole files as raw bytes and take full paths, so a bare name goes through
 * the path builder first.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Fakes {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlow-test-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so afterwards the string holds the real folder
        // name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        mPath = pattern;
    }

    ~TempDir() {
        std::error_code error;
        // A test may have left parts of it read-only.
        for (auto it = std::filesystem::recursive_directory_iterator(mPath, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // Rights are added before the iterator steps into the folder. is_directory follows
            // links, so without the symlink test the change would reach a folder outside the tree.
            if (it->is_directory(error) && !it->is_symlink(error)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
            }
        }
        // The walk visits only what lies below the root, so the root gets its rights here.
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
        std::filesystem::remove_all(mPath, error);
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream << text;
        if (!stream) {
            throw std::runtime_error("cannot write " + path);
        }
    }

    // A file that cannot be opened reads as an empty string, just like an empty file.
    static std::string Read(const std::string& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

} // namespace Fakes
