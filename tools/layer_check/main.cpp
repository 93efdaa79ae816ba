/*
 * Runs the layer and code map checks over a repository and turns the outcome into an exit code: 0
 * for success, 1 for findings and 2 for arguments or inputs it cannot work with. The sources and
 * the CMake folder lists are read first and serve both modes. With --list it then prints the
 * violations and returns before the exceptions file or the code map is read. The normal mode
 * gathers both checks in one report and prints that.
 */
#include "CodeMap.h"
#include "LayerCheck.h"
#include "SourceTree.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::cerr << "usage: quenlow_layer_check <repository root> <exceptions file> [--list]\n"
                 "  --list  print every violation found, in the exceptions file's format\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--list")) {
        return Usage();
    }
    std::filesystem::path root = argv[1];
    std::filesystem::path exceptionsPath = argv[2];
    std::vector<LayerCheck::SourceFile> files = LayerCheck::ReadTree(root);
    // ReadTree gives an empty list for a root that cannot be opened, so a mistyped path ends here.
    if (files.empty()) {
        std::cerr << "layer check: no sources below " << root << "\n";
        return 2;
    }
    // A missing file reads as empty text, which the check reports as a missing order.
    std::map<std::string, std::string> cmakeTexts;
    for (const LayerCheck::FolderOrder& order : LayerCheck::FolderOrders()) {
        cmakeTexts[std::string(order.File)] = LayerCheck::ReadFile(root / order.File);
    }
    if (argc == 4) {
        std::vector<std::string> errors;
        LayerCheck::Orders orders = LayerCheck::ParseFolderOrders(cmakeTexts, errors);
        for (const LayerCheck::Violation& violation : LayerCheck::FindViolations(files, orders, errors)) {
            // The rule's text fills the place of the reason that the exceptions format asks for.
            std::cout << violation.From << " -> " << violation.To << " : " << violation.Rule << "\n";
        }
        for (const std::string& error : errors) {
            std::cerr << error << "\n";
        }
        // Violations alone still give 0 in this mode; only errors, such as a missing folder order,
        // give 1.
        return errors.empty() ? 0 : 1;
    }
    // ReadFile would return empty text for a missing file, which would pass for a list without
    // exceptions.
    if (!std::filesystem::exists(exceptionsPath)) {
        std::cerr << "layer check: no exceptions file " << exceptionsPath << "\n";
        return 2;
    }
    LayerCheck::Report report = LayerCheck::Check(files, cmakeTexts, LayerCheck::ReadFile(exceptionsPath));
    std::vector<std::string> mapErrors =
        LayerCheck::CheckMap(LayerCheck::ReadFile(root / LayerCheck::kMapFile), files,
                             [&](const std::string& path) { return std::filesystem::exists(root / path); });
    // The map's errors have to join the report before Passed() is asked below, or they would not
    // fail the run.
    report.Errors.insert(report.Errors.end(), mapErrors.begin(), mapErrors.end());
    for (const std::string& error : report.Errors) {
        std::cerr << error << "\n";
    }
    for (const LayerCheck::Violation& violation : report.Unlisted) {
        std::cerr << violation.From << ":" << violation.Line << ": #include \"" << violation.Spelling << "\" ("
                  << violation.To << "): " << violation.Rule << "\n";
    }
    for (const LayerCheck::Exception& exception : report.Stale) {
        std::cerr << exceptionsPath.string() << ":" << exception.Line << ": " << exception.From << " -> "
                  << exception.To << " no longer occurs: remove it from the list\n";
    }
    if (!report.Passed()) {
        std::cerr << "layer check failed: " << report.Unlisted.size() << " new violation(s), " << report.Stale.size()
                  << " stale exception(s), " << report.Errors.size() << " error(s)\n";
        return 1;
    }
    std::cout << "layer check: " << files.size() << " files follow the layers and the code map names every folder "
              << "(known exceptions: see " << exceptionsPath.filename().string() << ")\n";
    return 0;
}
