#pragma once

// The program's life: command line, signal handling, recovery marker and safe mode, composition, the ROM check,
// the main loop and the normal end.

#include <string>

namespace Port {

// The whole start-up and run. Returns the exit status on the paths that return; the normal end and leaving
// without starting end the process themselves with status 0.
int RunGame(int argc, const char* const* argv);

// True when the loaded image is the supported dump; otherwise the identity report goes to standard error, the log
// and a "Quenlow: wrong ROM" box, and the result is false.
bool RomIsOriginal(const std::string& path);
// The identity report for an image of `size` bytes that is not the supported dump: its size when that is wrong,
// else that this build knows no supported dump, else both digests (`sha1` is used only then).
std::string RomIdentityReport(const std::string& path, const std::string& sha1, size_t size);

// Seams to what comes after this shell: the game's entry (Main), the text self-test and the launcher, which lies
// above the port. Empty means not built.
struct GameEntryHooks {
    void (*startGame)() = nullptr;
    int (*textSelfTest)() = nullptr;
    // A run without a ROM: the ROM the user chose, or empty to end; `restart` asks for another run.
    std::string (*runLauncher)(bool& restart) = nullptr;
    // The launcher's work that needs no window, done while the window opens in a run without a ROM; may be empty.
    void (*prepareLauncher)() = nullptr;
};
void SetGameEntryHooks(const GameEntryHooks& hooks);

} // namespace Port
