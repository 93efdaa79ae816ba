/*
 * Command-line front end: reads the source tree and the two documents below a given root and
 * prints each disagreement to the error stream. It exits with 0 when all agree, 1 when the check
 * finds problems, and 2 when it cannot run because of wrong arguments, no document or no sources.
 */
#include "../layer_check/SourceTree.h"
#include "SwitchCheck.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The count is tested first, so argv[2] is read only when it was given.
    const bool list = argc == 3 && std::string(argv[2]) == "--list";
    if (argc != 2 && !list) {
        std::cerr << "usage: quenlow_switch_check <repository root> [--list]\n"
                     "  --list  print every declaration found: name, place, meaning\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path document = root / SwitchCheck::kDocument;
    if (!std::filesystem::is_regular_file(document)) {
        std::cerr << "switch check: no " << document.string() << "\n";
        return 2;
    }
    const std::vector<SwitchCheck::SourceFile> files = LayerCheck::ReadTree(root);
    // An empty tree most likely means a wrong root, so it ends here instead of reporting every
    // documented variable as stale.
    if (files.empty()) {
        std::cerr << "switch check: no sources below " << root << "\n";
        return 2;
    }
    // Listing compares nothing and returns 0 even when declarations lack a meaning; the problem is
    // printed in its place. The document must still exist, as that test comes earlier.
    if (list) {
        for (const SwitchCheck::SourceFile& file : files) {
            if (!SwitchCheck::IsProduction(file.Path)) {
                continue;
            }
            for (const SwitchCheck::Declaration& d : SwitchCheck::FindDeclarations(file)) {
                std::cout << d.Name << "\t" << d.Path << ":" << d.Line << "\t"
                          << (d.Meaning.empty() ? d.Problem : d.Meaning) << "\n";
            }
        }
        return 0;
    }
    const std::vector<std::string> errors =
        SwitchCheck::Check(files, LayerCheck::ReadFile(document), LayerCheck::ReadFile(root / SwitchCheck::kReadme));
    for (const std::string& error : errors) {
        std::cerr << error << "\n";
    }
    if (!errors.empty()) {
        std::cerr << "switch check failed: " << errors.size() << " problem(s) between the code, the README and "
                  << SwitchCheck::kDocument << "\n";
        return 1;
    }
    std::cout << "switch check: every environment variable is declared once and listed in " << SwitchCheck::kDocument
              << ", with every one the README names\n";
    return 0;
}
