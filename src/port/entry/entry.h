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

// Seams to what comes after this shell: the game's entry (Main) and the text self-test. Empty means not built.
struct GameEntryHooks {
    void (*startGame)() = nullptr;
    int (*textSelfTest)() = nullptr;
};
void SetGameEntryHooks(const GameEntryHooks& hooks);

// The overlay line of a run without a ROM, until the launcher exists.
extern const char* const kNoRomBanner;

} // namespace Port
