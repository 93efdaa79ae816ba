#include "lumo/log/LogText.h"
#include "lumo/utils/AtomicFile.h"
#include "port/userfiles/protected_save.h"
#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_tobik.h"

#include <spdlog/spdlog.h>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace Port {

namespace {

struct SaveWrite {
    std::string path;
    std::string name;
    bool console;
    tarvel_save::Bytes before; // the file as it is on disk now
    tarvel_save::Bytes bytes;
};

std::string SaveChangedOnDisk(const std::string& name) {
    return name + " changed on disk since it was opened. Discard to load it again.";
}

// Every check first: the list of files to write, or an exception naming what stops the save.
std::vector<SaveWrite> SavePlan(SaveEditor::Impl& impl) {
    std::vector<SaveWrite> writes;
    const tarvel_save::Bytes onDisk = tarvel_save::ReadSave(impl.doc.path);
    // base encodes back to the bytes it was read from, so those stand for it without encoding it again.
    if (onDisk != impl.doc.baseBytes) {
        throw tarvel_save::Error(SaveChangedOnDisk(impl.doc.fileName));
    }
    tarvel_save::Bytes edited = tarvel_save::EncodeEdit(impl.doc.base, impl.doc.cur);
    tarvel_save::Bytes raw = tarvel_save::ReadFile(impl.doc.path);
    // A file that differs only in its byte order is rewritten in the model's.
    if (edited != onDisk || raw != onDisk) {
        writes.push_back({impl.doc.path, impl.doc.fileName, true, std::move(raw), std::move(edited)});
    }
    for (const SaveEditor::Impl::Document::Tobik& tobik : impl.doc.tobiks) {
        if (tobik.cur == tobik.base) {
            continue;
        }
        tarvel_save::Bytes file = SaveEditor::Impl::Document::ReadTobikFile(tobik.path);
        if (tarvel_save::tobik::TobikSave(file).ToDict() != tobik.base) {
            throw tarvel_save::Error(SaveChangedOnDisk(tobik.name));
        }
        tarvel_save::Bytes bytes = tarvel_save::tobik::ApplyEdit(file, tobik.base, tobik.cur);
        if (bytes != file) {
            writes.push_back({tobik.path, tobik.name, false, std::move(file), std::move(bytes)});
        }
    }
    return writes;
}

} // namespace

void SaveEditor::Impl::Save() {
    try {
        const std::vector<SaveWrite> writes = SavePlan(*this);
        std::string names;
        for (const SaveWrite& write : writes) {
            // ".bak" keeps only the version before the latest write: the first write of the run also keeps the
            // version from before the editor in the save's ".backups" folder, rewriting the same bytes through
            // the protected writer, which makes that copy.
            if (doc.keptBeforeEditing.count(write.path) == 0) {
                std::string why;
                if (!Port::WriteProtectedSave(write.path, write.before.data(), write.before.size(), why)) {
                    throw tarvel_save::Error(why);
                }
                doc.keptBeforeEditing.insert(write.path);
            }
            std::string notice;
            tarvel_save::WriteWithBackup(write.path, write.bytes, &notice, write.console);
            names += (names.empty() ? "" : " and ") + write.name;
        }
        doc.Load();
        Toast(writes.empty() ? "Nothing to save" : "Saved " + names + " (the previous version is kept as .bak)");
        notices.error.clear();
        for (const SaveWrite& write : writes) {
            SPDLOG_INFO("save editor: saved {}, the previous version kept as .bak", Lumo::EscapeForLog(write.path));
        }
    } catch (const std::exception& failure) {
        notices.error = "The save could not be written: " + std::string(failure.what());
        SPDLOG_WARN("save editor: {}", notices.error);
    }
}

void SaveEditor::Impl::RequestClose() {
    if (!doc.dirty) {
        open = false;
        return;
    }
    dialogs.confirm = Confirm{"Save the changes before closing?",
                              "Save and close",
                              [this] {
                                  Save();
                                  if (notices.error.empty()) {
                                      open = false;
                                  }
                              },
                              "Cancel",
                              [this] { open = false; },
                              "Close without saving"};
    ResetFocus();
}

bool SaveEditor::Impl::KeepUnsavedAside(std::vector<std::string>& kept, std::string& failure) {
    // Each edited file's bytes as a save would write them now; a file that cannot be encoded does not keep the
    // others from being kept.
    std::vector<std::pair<std::string, std::function<tarvel_save::Bytes()>>> edited;
    if (doc.cur != doc.base) {
        edited.emplace_back(doc.path, [this] { return tarvel_save::EncodeEdit(doc.base, doc.cur); });
    }
    for (const Document::Tobik& tobik : doc.tobiks) {
        if (tobik.cur != tobik.base) {
            edited.emplace_back(tobik.path, [&tobik] {
                return tarvel_save::tobik::ApplyEdit(Document::ReadTobikFile(tobik.path), tobik.base, tobik.cur);
            });
        }
    }
    std::vector<std::string> failures;
    for (const auto& [file, encode] : edited) {
        std::string why;
        try {
            const tarvel_save::Bytes bytes = encode();
            const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (auto copy = Lumo::AtomicFile::WriteAside(file, ".unsaved-", content, why)) {
                kept.push_back(std::move(*copy));
                continue;
            }
        } catch (const std::exception& problem) {
            why = problem.what();
        }
        failures.push_back(SaveEditorText::FileNameOf(file) + ": " + why);
    }
    if (!failures.empty()) {
        failure.clear();
        for (const std::string& line : failures) {
            failure += (failure.empty() ? "" : "; ") + line;
        }
        return false;
    }
    open = false;
    return true;
}

void SaveEditor::Impl::Repair() {
    try {
        tarvel_save::SaveFile file(tarvel_save::EncodeEdit(doc.base, doc.cur));
        file.Repair();
        doc.cur = file.ToDict();
        doc.Changed();
        Toast("Repaired. Save to keep it.");
    } catch (const std::exception& failure) {
        notices.error = failure.what();
        SPDLOG_WARN("save editor: repair failed: {}", notices.error);
    }
}

} // namespace Port
