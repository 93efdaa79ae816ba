// Speed of the save editor's file work and pages, which run inside one frame of the launcher. Opening the console
// save with
// four Tobik saves should stay under 15 ms, beside the model's dictionary round trip of a full save (same run);
// saving the console save and one Tobik save on tmpfs should stay under 20 ms, beside the model's encode, write
// with backup and reload of the same two edits (same run). Rebuilding the creature dialog's preview should stay under
// 200 us beside one creature encode, and a boxes page with 30 cards and the catalogue's 151 buttons under 1 ms CPU per
// frame each, beside the overview frame (same run).

#include "fakes/ImGuiHeadless.h"
#include "fakes/SramImages.h"
#include "fakes/TobikSaves.h"
#include "program/save_editor/save_editor.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_tobik.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void BenchWrite(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A Western save as a player keeps it: a full party and creatures in every box.
Bytes BenchTobik(uint8_t seed) {
    using Fakes::TobikSaves::Creature;
    std::vector<Creature> party;
    for (uint8_t i = 0; i < 6; ++i) {
        Creature crin;
        crin.species = static_cast<uint8_t>(0x10 + seed + i);
        crin.level = static_cast<uint8_t>(10 + i * 7);
        crin.nick = {0x80, static_cast<uint8_t>(0x81 + i), 0x82};
        crin.ot = {0x90, 0x91};
        party.push_back(crin);
    }
    std::vector<std::vector<Creature>> boxes(12);
    for (size_t box = 0; box < boxes.size(); ++box) {
        for (size_t k = 0; k < 10 + box; ++k) {
            boxes[box].push_back(party[(box + k) % party.size()]);
        }
    }
    return Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x80, seed, 0x82}, party, boxes, 1, true);
}

// A save set in a folder on tmpfs (the memory file system), removed at the end.
class BenchSaveSet {
public:
    BenchSaveSet() {
        std::string pattern = "/dev/shm/quenlow-editor-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            pattern = (fs::temp_directory_path() / "quenlow-editor-bench-XXXXXX").string();
            ::mkdtemp(pattern.data());
        }
        mFolder = pattern;
        BenchWrite(Console(), Fakes::VariedSram(7));
        Bytes rom(0x150, 0);
        const std::string name = "VORPLIN CIR";
        std::copy(name.begin(), name.end(), rom.begin() + 0x134);
        rom[0x14A] = 1;
        for (int n = 1; n <= 4; ++n) {
            const std::string save = (mFolder / ("p" + std::to_string(n) + ".sav")).string();
            const std::string cart = (mFolder / ("p" + std::to_string(n) + ".tobik")).string();
            BenchWrite(save, BenchTobik(static_cast<uint8_t>(n)));
            BenchWrite(cart, rom);
            mTobiks.push_back({"Player " + std::to_string(n), save, cart});
        }
    }
    ~BenchSaveSet() {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    BenchSaveSet(const BenchSaveSet&) = delete;
    BenchSaveSet& operator=(const BenchSaveSet&) = delete;

    std::string Console() const { return (mFolder / "game.sra").string(); }
    const fs::path& Folder() const { return mFolder; }
    const std::vector<Port::SaveEditorTobik>& Tobiks() const { return mTobiks; }

private:
    fs::path mFolder;
    std::vector<Port::SaveEditorTobik> mTobiks;
};

// Goal: below 15 ms.
void BM_EditorOpenConsoleAndFourTobikSaves(benchmark::State& state) {
    const BenchSaveSet set;
    Port::SaveEditor editor;
    std::string error;
    for (auto _ : state) {
        if (!editor.Open(set.Console(), set.Tobiks(), -1, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (editor.State().doc.tobiks.size() != 4) {
        state.SkipWithError("the Tobik saves were not opened");
    }
}
BENCHMARK(BM_EditorOpenConsoleAndFourTobikSaves)->Unit(benchmark::kMillisecond);

// Reference for the above: the model's dictionary round trip of the same console save.
void BM_DictionaryRoundTripOfTheEditorsConsoleSave(benchmark::State& state) {
    const tarvel_save::SaveFile file(Fakes::VariedSram(7));
    Bytes back;
    for (auto _ : state) {
        const nlohmann::json dictionary = file.ToDict();
        back = tarvel_save::SaveFile::FromDict(dictionary).data;
        benchmark::DoNotOptimize(back.data());
    }
    if (back != file.data) {
        state.SkipWithError("the save did not come back");
    }
}
BENCHMARK(BM_DictionaryRoundTripOfTheEditorsConsoleSave)->Unit(benchmark::kMillisecond);

// Goal: below 20 ms on tmpfs. Every iteration changes both files, so both are checked and written.
void BM_EditorSaveConsoleAndOneTobikSave(benchmark::State& state) {
    const BenchSaveSet set;
    Port::SaveEditor editor;
    std::string error;
    if (!editor.Open(set.Console(), {set.Tobiks()[0]}, -1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Port::SaveEditor::Impl& impl = editor.State();
    int64_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++value;
        impl.doc.cur["options"]["progress"] = value & 0xFF;
        impl.doc.tobiks[0].cur["trainer"]["money"] = value;
        impl.doc.Changed();
        state.ResumeTiming();
        impl.Save();
        if (!impl.notices.error.empty()) {
            state.SkipWithError(impl.notices.error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_EditorSaveConsoleAndOneTobikSave)->Unit(benchmark::kMillisecond);

// Reference for the above: the model's part of the same save. Both edits encoded, both files written with their
// backup copies through the same writer and both read back into dictionaries, without the editor's checks.
void BM_ModelSaveOfTheSameTwoEdits(benchmark::State& state) {
    const BenchSaveSet set;
    const std::string tobikPath = set.Tobiks()[0].save;
    nlohmann::json base = tarvel_save::SaveFile::Load(set.Console()).ToDict();
    nlohmann::json tobikBase =
        tarvel_save::tobik::TobikSave(Port::SaveEditor::Impl::Document::ReadTobikFile(tobikPath)).ToDict();
    int64_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++value;
        nlohmann::json cur = base;
        cur["options"]["progress"] = value & 0xFF;
        nlohmann::json tobikCur = tobikBase;
        tobikCur["trainer"]["money"] = value;
        const Bytes tobikFile = Port::SaveEditor::Impl::Document::ReadTobikFile(tobikPath);
        state.ResumeTiming();
        tarvel_save::WriteWithBackup(set.Console(), tarvel_save::EncodeEdit(base, cur), nullptr, true);
        tarvel_save::WriteWithBackup(tobikPath, tarvel_save::tobik::ApplyEdit(tobikFile, tobikBase, tobikCur), nullptr,
                                     false);
        base = tarvel_save::SaveFile::Load(set.Console()).ToDict();
        tobikBase = tarvel_save::tobik::TobikSave(Port::SaveEditor::Impl::Document::ReadTobikFile(tobikPath)).ToDict();
    }
    if (base["options"]["progress"] != (value & 0xFF) || tobikBase["trainer"]["money"] != value) {
        state.SkipWithError("the edits did not come back");
    }
}
BENCHMARK(BM_ModelSaveOfTheSameTwoEdits)->Unit(benchmark::kMillisecond);

// Names for every species and move and a few types, so that cards, labels and lookups do their full work.
class BenchTables {
public:
    BenchTables() {
        tarvel_save::gamedata::Tables t = tarvel_save::gamedata::Placeholders();
        for (int n = 1; n <= tarvel_save::gamedata::kSpeciesCount; ++n) {
            t.SPECIES[static_cast<size_t>(n)] = "SPECIES" + std::to_string(n);
            t.JP_SPECIES[static_cast<size_t>(n)] = "アルファ";
            t.BASE[static_cast<size_t>(n)] = {45, 49, 49, 45, 65, 21, 22, 45, 64, {1, 2, 0, 0}, 3};
            t.CATALON_TO_INDEX[static_cast<size_t>(n)] = static_cast<uint8_t>(n + 20);
            t.INDEX_TO_CATALON[static_cast<size_t>(n + 20)] = static_cast<uint8_t>(n);
        }
        for (int m = 1; m <= tarvel_save::gamedata::kMoveCount; ++m) {
            t.MOVES[static_cast<size_t>(m)] = "MOVE " + std::to_string(m);
            t.MOVE_DATA[static_cast<size_t>(m)] = {0, 40, 21, 250, static_cast<uint8_t>(10 + m % 30)};
        }
        t.TYPES[21] = "Zap";
        t.TYPES[22] = "Leaf";
        tarvel_save::gamedata::Set(std::move(t));
    }
    ~BenchTables() { tarvel_save::gamedata::Set(std::nullopt); }
    BenchTables(const BenchTables&) = delete;
    BenchTables& operator=(const BenchTables&) = delete;
};

// Goal: below 200 us. One preview: the request, the model's build, encode and decode of the creature.
void BM_CreatureDialogRefreshPreview(benchmark::State& state) {
    const BenchTables tables;
    const BenchSaveSet set;
    Port::SaveEditor editor;
    std::string error;
    if (!editor.Open(set.Console(), {}, -1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Port::SaveEditor::Impl& impl = editor.State();
    impl.OpenCrin({});
    impl.SetSpecies(25);
    impl.dialogs.dlg->se = {1000, 2000, 3000, 4000, 5000};
    for (auto _ : state) {
        impl.RefreshPreview();
        benchmark::DoNotOptimize(impl.dialogs.dlg->preview);
    }
    if (!impl.dialogs.dlg->error.empty() || impl.dialogs.dlg->preview.is_null()) {
        state.SkipWithError("the preview was not built");
    }
}
BENCHMARK(BM_CreatureDialogRefreshPreview)->Unit(benchmark::kMicrosecond);

// Reference for the above: the model's encode of one creature.
void BM_CreatureEncode(benchmark::State& state) {
    const BenchTables tables;
    const nlohmann::json crin = tarvel_save::MakeCrinRequest({{"species", 25}, {"level", 30}})["crin"];
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvel_save::vorplin::Crin()->encode(crin));
    }
}
BENCHMARK(BM_CreatureEncode)->Unit(benchmark::kMicrosecond);

// One headless GUI frame of a page of an editor open on a full console save.
template <typename Prepare, typename Page> void BenchPageFrames(benchmark::State& state, Prepare prepare, Page page) {
    const BenchTables tables;
    const BenchSaveSet set;
    Port::SaveEditor editor;
    std::string error;
    if (!editor.Open(set.Console(), {set.Tobiks()[0]}, -1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Port::SaveEditor::Impl& impl = editor.State();
    prepare(impl);
    Fakes::ImGuiHeadless gui(1280.0f, 2000.0f);
    for (auto _ : state) {
        gui.Frame([&] {
            ImGui::Begin("page");
            page(impl);
            ImGui::End();
        });
    }
}

// Goal: below 1 ms CPU per frame.
void BM_BoxesPageFrameWithThirtyCards(benchmark::State& state) {
    BenchPageFrames(
        state,
        [](Port::SaveEditor::Impl& impl) {
            nlohmann::json entries = nlohmann::json::array();
            for (int i = 0; i < 30; ++i) {
                entries.push_back(tarvel_save::MakeCrinRequest({{"species", 1 + i * 5}, {"level", 10 + i}})["crin"]);
            }
            impl.EditList(impl.doc.cur["boxes"][0], [&](nlohmann::json& rec) { rec["entries"] = entries; });
            impl.view.box = 0;
        },
        [](Port::SaveEditor::Impl& impl) { impl.PageBoxes(); });
}
BENCHMARK(BM_BoxesPageFrameWithThirtyCards)->Unit(benchmark::kMicrosecond);

// Goal: below 1 ms CPU per frame.
void BM_CatalogueTabFrame(benchmark::State& state) {
    BenchPageFrames(
        state, [](Port::SaveEditor::Impl& impl) { impl.view.tobikTab = 4; },
        [](Port::SaveEditor::Impl& impl) { impl.PageTobik(0); });
}
BENCHMARK(BM_CatalogueTabFrame)->Unit(benchmark::kMicrosecond);

// Reference for the two above: the overview page's frame.
void BM_OverviewPageFrame(benchmark::State& state) {
    BenchPageFrames(
        state, [](Port::SaveEditor::Impl&) {}, [](Port::SaveEditor::Impl& impl) { impl.PageOverview(); });
}
BENCHMARK(BM_OverviewPageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
