#pragma once

// Save sets on disk for the editor's tests: a console save made by the model, Western and Japanese Tobik saves
// from the shared builder, and cartridge headers that name their game, in a temporary folder of the test's own.

#include "fakes/TemporaryFolder.h"
#include "fakes/TobikSaves.h"
#include "program/save_editor/save_editor.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace EditorTesting {

using tarvel_save::Bytes;

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Western Tobik save whose player is named by the given codes, with one creature in the party.
inline Bytes WesternTobik(uint8_t letter = 0x80) {
    Fakes::TobikSaves::Creature crin;
    crin.species = 0x99;
    crin.nick = {0x81, 0x82};
    crin.ot = {letter, 0x84};
    return Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {letter, 0x84, 0x83}, {crin}, {}, 0, true);
}

// The first 0x150 bytes of a cartridge: the game's name and its destination (0 for Japan).
inline Bytes TobikRom(bool japanese) {
    Bytes rom(0x150, 0);
    const std::string name = "VORPLIN CIR";
    std::copy(name.begin(), name.end(), rom.begin() + 0x134);
    rom[0x14A] = japanese ? 0x00 : 0x01;
    return rom;
}

// The console save in the word-swapped order that the model normalises on reading.
inline Bytes WordSwapped(const Bytes& image) {
    Bytes swapped(image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        swapped[i] = image[i ^ 3];
    }
    return swapped;
}

// A folder with "game.sra" and, on request, Tobik saves "p<n>.sav" with a Western cartridge "p<n>.tobik" each.
class EditorFiles : public ::testing::Test {
protected:
    std::string Console() const { return (mFolder.Path() / "game.sra").string(); }
    std::string TobikSave(int n) const { return (mFolder.Path() / ("p" + std::to_string(n) + ".sav")).string(); }
    std::string TobikCart(int n) const { return (mFolder.Path() / ("p" + std::to_string(n) + ".tobik")).string(); }

    void SetUp() override { WriteBytes(Console(), tarvel_save::NewSaveBytes()); }

    Port::SaveEditorTobik AddTobik(int n, bool japanese = false) {
        WriteBytes(TobikSave(n), WesternTobik(static_cast<uint8_t>(0x80 + n)));
        WriteBytes(TobikCart(n), TobikRom(japanese));
        return {"Player " + std::to_string(n), TobikSave(n), TobikCart(n)};
    }

    // Opens the console save and the given Tobik saves; fails the test when the editor refuses.
    void OpenEditor(const std::vector<Port::SaveEditorTobik>& tobiks = {}) {
        std::string error;
        ASSERT_TRUE(mEditor.Open(Console(), tobiks, -1, &error)) << error;
    }

    Port::SaveEditor::Impl& State() { return mEditor.State(); }

    Fakes::TemporaryFolder mFolder{"save-editor"};
    Port::SaveEditor mEditor;
};

} // namespace EditorTesting
