#pragma once

#include <string>
#include <vector>

// Directory helpers of the folder archive.
class Directory {
public:
    // Every non-directory below dir, recursively, in the walk's order, as generic path strings; empty when dir does
    // not exist. Symbolic links are never followed out of the tree: links to directories are not entered, and a
    // link whose target lies outside dir is left out.
    static std::vector<std::string> ListFiles(const std::string& dir);
    // Creates the directory with all missing parents; a failure is logged, never thrown.
    static void CreateDirectory(const std::string& path);
};
