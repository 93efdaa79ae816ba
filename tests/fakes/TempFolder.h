/*
 * Makes a uniquely named folder under GoogleTest's temporary directory and joins relative names
 * onto it as strings; the folder lives as long as the object.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Fakes {

// A fresh folder below the test temp folder, removed with everything in it afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "quenlow-test") {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        mPath = pattern;
    }
    ~TempFolder() {
        // With an error code, a failed removal is dropped instead of throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // An absolute argument replaces the folder instead of being joined to it.
    std::string operator/(const std::string& relative) const { return (mPath / relative).string(); }

private:
    std::filesystem::path mPath;
};

} // namespace Fakes
