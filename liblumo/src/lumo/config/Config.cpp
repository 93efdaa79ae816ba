#include "lumo/config/Config.h"

#include "lumo/config/ConfigTree.h"
#include "lumo/config/ConfigVersionUpdater.h"
#include "lumo/log/LogText.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StringHelper.h"
#include "lumo/utils/Temporaries.h"
#include "lumo_box/Utf8.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace Lumo {
namespace {
using ConfigJson = nlohmann::json;

const std::string sNoFilePath = "None";
const ConfigJson sNullJson;
// The version of the file's layout, which the version updaters raise.
constexpr const char* kVersionKey = "ConfigVersion";

// Flattening an empty top level gives a member named "" (the root pointer); an empty object is simply empty.
ConfigJson FlattenObject(const ConfigJson& tree) {
    ConfigJson flat = tree.flatten();
    flat.erase("");
    return flat;
}

// Every string value of the document (keys stay) through `change`.
template <typename Change> void ChangeStrings(ConfigJson& json, const Change& change) {
    if (json.is_string()) {
        json = change(json.get_ref<const std::string&>());
    } else if (json.is_structured()) {
        for (auto& value : json) {
            ChangeStrings(value, change);
        }
    }
}

// The document's text when a string in it is not valid UTF-8. Values are stored so that they read back the same (a
// file name in another encoding); a key (set by code that did not check it) gets U+FFFD in place of its bad bytes,
// so that one key cannot stop every later save.
std::string DumpStored(ConfigJson json, const std::string& path) {
    ChangeStrings(json, Utf8::ToStoredText);
    try {
        return json.dump(4, ' ', false, ConfigJson::error_handler_t::strict);
    } catch (const ConfigJson::type_error& e) {
        LUMO_LOG(SPDLOG_WARN, "Config file {}: {}; the bad bytes are saved as U+FFFD", path, e.what());
        return json.dump(4, ' ', false, ConfigJson::error_handler_t::replace);
    }
}

// Whether the JSON pointer `key` is `pointer` or lies below it ("/A" and "/A/B", not "/AB").
bool AtOrBelow(std::string_view key, std::string_view pointer) {
    return key.starts_with(pointer) && (key.size() == pointer.size() || key[pointer.size()] == '/');
}

} // namespace

std::mutex Config::saveMutex;

Config::Config(std::string path, std::shared_ptr<Window> window)
    : Component("Config"), mFlattenedJson(ConfigJson::object()), mPath(std::move(path)), mIsNewInstance(false),
      mWindow(std::move(window)) {
    Reload();
    MarkInitialized();
}

Config::~Config() {
    LUMO_LOG(SPDLOG_TRACE, "destruct config");
}

std::string Config::FormatNestedKey(std::string_view key) {
    // Every part behind a slash. Made for every key set or erased: the parts are copied between the dots as they
    // are found, without a list of them.
    std::string pointer;
    pointer.reserve(key.size() + 1);
    size_t start = 0;
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', start)) {
        pointer += '/';
        pointer.append(key.substr(start, dot - start));
        start = dot + 1;
    }
    pointer += '/';
    pointer.append(key.substr(start));
    return pointer;
}

size_t Config::KeyLevels(std::string_view key) {
    size_t levels = 1;
    for (const char c : key) {
        levels += c == '.' || c == '/' ? 1 : 0;
    }
    return levels;
}

bool Config::HasFile() const {
    return mPath != sNoFilePath;
}

void Config::Reload() {
    std::lock_guard fileLock(mFileMutex);
    const auto noFile = [this] {
        std::lock_guard lock(mMutex);
        mIsNewInstance = true;
        mFlattenedJson = ConfigJson::object();
        mTreeValid = false;
        mKeepFile = false;
        ForgetSetsLocked();
    };
    if (mPath == sNoFilePath) {
        noFile();
        return;
    }

    ConfigJson parsed;
    std::string parseError;
    std::string otherError;
    bool keepFile = false;
    bool missing = false;
    {
        std::lock_guard saveLock(saveMutex);
        std::error_code statusError;
        const auto status = std::filesystem::status(mPath, statusError);
        if (status.type() == std::filesystem::file_type::not_found ||
            (!statusError && status.type() != std::filesystem::file_type::regular)) {
            missing = true;
        } else if (statusError) {
            otherError = statusError.message();
        } else {
            try {
                auto text = RegularFile::Read(mPath, kMaxFileBytes);
                if (!text.Ok()) {
                    throw std::runtime_error("the file " + text.Reason());
                }
                parsed = BoundedJson::Parse(text.Bytes);
                if (!parsed.is_object()) {
                    parseError = "the top level is not an object";
                }
                ChangeStrings(parsed, Utf8::FromStoredText);
            } catch (const ConfigJson::exception& e) {
                parseError = e.what();
            } catch (const std::exception& e) {
                otherError = e.what();
            }
        }

        if (!parseError.empty()) {
            LUMO_LOG(SPDLOG_ERROR, "Failed to parse config file {}: {}", mPath, EscapeForLog(parseError));
            // The next save would otherwise replace the user's file with the defaults.
            std::string moveError;
            if (auto aside = AtomicFile::MoveAside(mPath, ".broken-", moveError)) {
                LUMO_LOG(SPDLOG_WARN, "Kept the unreadable config file {} as {}", mPath, *aside);
            } else {
                LUMO_LOG(SPDLOG_ERROR,
                         "Could not keep the unreadable config file {} aside ({}); it will not be replaced", mPath,
                         moveError);
                keepFile = true;
            }
        } else if (!otherError.empty()) {
            LUMO_LOG(SPDLOG_ERROR, "Unexpected error loading config file {}: {}", mPath, otherError);
            keepFile = true;
        }
    }
    if (missing) {
        noFile();
        return;
    }

    std::lock_guard lock(mMutex);
    mTreeValid = false;
    mKeepFile = keepFile;
    ForgetSetsLocked();
    if (!parseError.empty() || !otherError.empty()) {
        mNestedJson = ConfigJson::object();
        mFlattenedJson = ConfigJson::object();
        return;
    }
    mFlattenedJson = FlattenObject(parsed);
    mNestedJson = std::move(parsed);
}

void Config::ReloadFromText(std::string_view text) {
    std::lock_guard fileLock(mFileMutex);
    ConfigJson parsed;
    try {
        parsed = BoundedJson::Parse(text);
        if (!parsed.is_object()) {
            throw std::runtime_error("the top level is not an object");
        }
        ChangeStrings(parsed, Utf8::FromStoredText);
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to parse config text for {}: {}", mPath, EscapeForLog(e.what()));
        parsed = ConfigJson::object();
    }
    std::lock_guard lock(mMutex);
    mTreeValid = false;
    ForgetSetsLocked();
    mFlattenedJson = FlattenObject(parsed);
    mNestedJson = std::move(parsed);
}

void Config::ForgetSetsLocked() {
    mSetThisRun.clear();
    mReplaced.clear();
    mKeepCopyBeforeSave = false;
}

void Config::Save() {
    TrySave();
}

bool Config::TrySave() {
    std::lock_guard fileLock(mFileMutex);
    std::string text;
    {
        std::lock_guard lock(mMutex);
        EnsureTreeLocked();
        mNestedJson = mTree;
        if (mPath == sNoFilePath) {
            return false;
        }
        if (mKeepFile) {
            LUMO_LOG(SPDLOG_ERROR,
                     "Failed to save config file {}: it could not be read or kept aside; the previous file was kept",
                     mPath);
            return false;
        }
        try {
            text = mNestedJson.dump(4, ' ', false, ConfigJson::error_handler_t::strict);
        } catch (const ConfigJson::type_error&) {
            try {
                text = DumpStored(mNestedJson, mPath);
            } catch (const ConfigJson::exception& again) {
                LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: {}; the previous file was kept", mPath,
                         again.what());
                return false;
            }
        } catch (const ConfigJson::exception& e) {
            // Saving must never throw: it runs in the context's destructor.
            LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: {}; the previous file was kept", mPath, e.what());
            return false;
        }
    }

    std::lock_guard saveLock(saveMutex);
    if (mKeepCopyBeforeSave.exchange(false) && !KeepCopyOfFile()) {
        mKeepCopyBeforeSave = true;
        return false;
    }
    // Most saves (every start's among them) store what the file already holds: that needs no synced write.
    if (AtomicFile::Holds(mPath, text)) {
        Temporaries::SweepFor(mPath);
        return true;
    }
    const AtomicFile::Outcome outcome = AtomicFile::Write(mPath, text);
    switch (outcome.Result) {
    case AtomicFile::WriteResult::Written:
        return true;
    case AtomicFile::WriteResult::CannotCreate:
        LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: cannot create {}", mPath, outcome.TemporaryPath);
        return false;
    case AtomicFile::WriteResult::WriteFailed:
        LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: write failed; the previous file was kept", mPath);
        return false;
    case AtomicFile::WriteResult::CannotReplace:
        LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: cannot replace it; the previous file was kept", mPath);
        return false;
    case AtomicFile::WriteResult::NotRegular:
        LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: it {}; it was left alone", mPath, outcome.Why);
        return false;
    }
    return false;
}

bool Config::KeepCopyOfFile() {
    const RegularFile::Contents old = RegularFile::Read(mPath, kMaxFileBytes);
    if (!old.Ok()) {
        // Nothing to keep: a file that is gone, or one the write below refuses as it is.
        return true;
    }
    std::string error;
    if (const auto aside = AtomicFile::WriteAside(mPath, ".broken-", old.Bytes, error)) {
        LUMO_LOG(SPDLOG_WARN, "Kept the config file {} as {} before replacing what could not be stored", mPath, *aside);
        return true;
    }
    LUMO_LOG(SPDLOG_ERROR, "Failed to save config file {}: a copy of it could not be kept ({}); it was left alone",
             mPath, error);
    return false;
}

ConfigJson Config::GetNestedJson() const {
    std::lock_guard lock(mMutex);
    return mNestedJson;
}

bool Config::PlacedThisRunLocked(const std::string& pointer, const std::string& placing) const {
    // The leaves at `pointer` or below it that come before `placing`: the tree holds those already, in the order of
    // the flattened leaves.
    for (auto it = mSetThisRun.lower_bound(pointer);
         it != mSetThisRun.end() && *it < placing && it->starts_with(pointer); ++it) {
        if (AtOrBelow(*it, pointer)) {
            return true;
        }
    }
    return false;
}

void Config::EnsureTreeLocked() const {
    if (mTreeValid) {
        return;
    }
    // Unflattening one leaf at a time, so that a leaf that cannot be placed (a value where another key needs a
    // block) costs only that leaf instead of every read and save of the whole file. The file's leaves go first; a
    // leaf set in this run then replaces what of the file stands in its way (an array where its block goes), so that
    // a damaged file cannot keep every setting from being stored.
    ConfigJson tree = ConfigJson::object();
    for (const bool setThisRun : {false, true}) {
        for (auto it = mFlattenedJson.begin(); it != mFlattenedJson.end(); ++it) {
            if (it.key().empty() || mSetThisRun.contains(it.key()) != setThisRun) {
                continue;
            }
            if (setThisRun) {
                const auto blocking = ConfigTree::InTheWay(tree, it.key());
                if (blocking && !PlacedThisRunLocked(*blocking, it.key())) {
                    ConfigTree::ClearAt(tree, *blocking);
                    if (mReplaced.insert(*blocking).second) {
                        mKeepCopyBeforeSave = true;
                        LUMO_LOG(SPDLOG_WARN,
                                 "Config key {} of {} holds what the setting {} cannot be stored beside; it is "
                                 "replaced, and the file is kept as a copy when it is saved",
                                 *blocking, mPath, it.key());
                    }
                }
            }
            if (!ConfigTree::PlaceLeaf(tree, it.key(), it.value()) && mReportedConflicts.insert(it.key()).second) {
                LUMO_LOG(SPDLOG_WARN, "Config key {} of {} cannot be stored beside the others and is ignored", it.key(),
                         mPath);
            }
        }
    }
    mTree = std::move(tree);
    mTreeValid = true;
}

const ConfigJson& Config::FindLocked(std::string_view key) const {
    if (!mFlattenedJson.is_object()) {
        return mFlattenedJson;
    }
    EnsureTreeLocked();
    const auto parts = StringHelper::Split(key, ".");
    if (parts.size() == 1) {
        const auto it = mTree.find(key);
        return it != mTree.end() ? *it : sNullJson;
    }
    const ConfigJson* level = &mTree;
    for (std::string_view part : parts) {
        if (part == "*") {
            if (level->is_object()) {
                const auto it = level->find(part);
                level = it != level->end() ? &*it : &sNullJson;
            } else if (!level->is_null()) {
                return sNullJson;
            }
            continue;
        }
        if (level->is_object()) {
            const auto it = level->find(part);
            if (it != level->end()) {
                level = &*it;
            }
        }
    }
    return *level;
}

ConfigJson Config::Nested(std::string_view key) const {
    std::lock_guard lock(mMutex);
    return FindLocked(key);
}

bool Config::Contains(std::string_view key) const {
    std::lock_guard lock(mMutex);
    return !FindLocked(key).is_null();
}

std::string Config::GetString(std::string_view key, const std::string& defaultValue) const {
    std::lock_guard lock(mMutex);
    const ConfigJson& value = FindLocked(key);
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        return value.get<std::string>();
    }
    return defaultValue;
}

float Config::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mMutex);
    const ConfigJson& value = FindLocked(key);
    return value.is_number_float() ? static_cast<float>(value.get<double>()) : defaultValue;
}

bool Config::GetBool(std::string_view key, bool defaultValue) const {
    std::lock_guard lock(mMutex);
    const ConfigJson& value = FindLocked(key);
    return value.is_boolean() ? value.get<bool>() : defaultValue;
}

int32_t Config::GetInt(std::string_view key, int32_t defaultValue) const {
    std::lock_guard lock(mMutex);
    const ConfigJson& value = FindLocked(key);
    // A number outside the type is refused like any other bad value, not cut to its low bits.
    const auto number = BoundedJson::IntegerIn(value, INT32_MIN, INT32_MAX);
    return number ? static_cast<int32_t>(*number) : defaultValue;
}

uint32_t Config::GetUInt(std::string_view key, uint32_t defaultValue) const {
    std::lock_guard lock(mMutex);
    const ConfigJson& value = FindLocked(key);
    const auto number = value.is_number_unsigned() ? BoundedJson::IntegerIn(value, 0, UINT32_MAX) : std::nullopt;
    return number ? static_cast<uint32_t>(*number) : defaultValue;
}

void Config::SetLeaf(std::string_view key, ConfigJson value) {
    std::string pointer = FormatNestedKey(key);
    std::lock_guard lock(mMutex);
    if (KeyLevels(key) > kMaxKeyLevels) {
        if (mReportedConflicts.insert(pointer).second) {
            LUMO_LOG(SPDLOG_WARN,
                     "Config key {} of {} nests {} levels, more than the {} a config file may hold; it is "
                     "not stored",
                     EscapeForLog(key.substr(0, 80)), mPath, KeyLevels(key), kMaxKeyLevels);
        }
        return;
    }
    if (mTreeValid) {
        // Placing one leaf gives the same tree as a rebuild would; a leaf that cannot be placed, or would replace a
        // block, leaves the rebuild (and its report) to the next read.
        mTreeValid = !ConfigTree::InTheWay(mTree, pointer) && ConfigTree::PlaceLeaf(mTree, pointer, value);
    }
    mSetThisRun.insert(pointer);
    mFlattenedJson[std::move(pointer)] = std::move(value);
}

void Config::SetString(std::string_view key, const std::string& value) {
    SetLeaf(key, value);
}

void Config::SetFloat(std::string_view key, float value) {
    SetLeaf(key, static_cast<double>(value));
}

void Config::SetBool(std::string_view key, bool value) {
    SetLeaf(key, value);
}

void Config::SetInt(std::string_view key, int32_t value) {
    SetLeaf(key, static_cast<int64_t>(value));
}

void Config::SetUInt(std::string_view key, uint32_t value) {
    SetLeaf(key, static_cast<uint64_t>(value));
}

void Config::Erase(std::string_view key) {
    const std::string pointer = FormatNestedKey(key);
    std::lock_guard lock(mMutex);
    if (mFlattenedJson.erase(pointer) > 0) {
        mTreeValid = false;
    }
}

void Config::Copy(std::string_view fromKey, std::string_view toKey) {
    const std::string from = FormatNestedKey(fromKey);
    std::string to = FormatNestedKey(toKey);
    std::lock_guard lock(mMutex);
    const auto it = mFlattenedJson.find(from);
    if (it == mFlattenedJson.end()) {
        return;
    }
    ConfigJson value = *it;
    mSetThisRun.insert(to);
    mFlattenedJson[std::move(to)] = std::move(value);
    mTreeValid = false;
}

void Config::EraseBlock(std::string_view key) {
    {
        std::lock_guard lock(mMutex);
        EnsureTreeLocked();
        ConfigJson tree = mTree;
        const auto parts = StringHelper::Split(key, ".");
        if (parts.size() > 1) {
            ConfigJson* level = &tree;
            size_t depth = 0;
            for (std::string_view part : parts) {
                if (!level->is_object() || !level->contains(part)) {
                    continue;
                }
                if (depth + 1 == parts.size()) {
                    level->erase(level->find(part));
                    break;
                }
                level = &*level->find(part);
                depth++;
            }
        } else if (tree.is_object()) {
            const auto it = tree.find(key);
            if (it != tree.end()) {
                tree.erase(it);
            }
        }
        mFlattenedJson = FlattenObject(tree);
        mTreeValid = false;
    }
    Save();
}

void Config::SetBlock(std::string_view key, ConfigJson block) {
    {
        std::lock_guard lock(mMutex);
        EnsureTreeLocked();
        ConfigJson tree = mTree;
        const auto parts = StringHelper::Split(key, ".");
        if (parts.size() > 1) {
            ConfigJson* level = &tree;
            size_t depth = 0;
            for (std::string_view part : parts) {
                if (depth + 1 == parts.size()) {
                    if (level->is_null()) {
                        *level = ConfigJson::object();
                    }
                    // A plain value where a block is needed cannot take a member; nothing is put then.
                    if (level->is_object()) {
                        (*level)[std::string(part)] = std::move(block);
                    }
                    break;
                }
                if (level->is_object()) {
                    const auto it = level->find(part);
                    if (it != level->end()) {
                        level = &*it;
                        depth++;
                    }
                }
            }
        } else {
            tree[std::string(key)] = std::move(block);
        }
        mFlattenedJson = FlattenObject(tree);
        mTreeValid = false;
        const std::string pointer = FormatNestedKey(key);
        for (auto it = mFlattenedJson.begin(); it != mFlattenedJson.end(); ++it) {
            if (AtOrBelow(it.key(), pointer)) {
                mSetThisRun.insert(it.key());
            }
        }
    }
    Save();
}

bool Config::RegisterVersionUpdater(std::shared_ptr<ConfigVersionUpdater> updater) {
    if (!updater) {
        return false;
    }
    std::lock_guard lock(mMutex);
    const uint32_t version = updater->GetVersion();
    return mVersionUpdaters.emplace(version, std::move(updater)).second;
}

void Config::RunVersionUpdates() {
    std::vector<std::shared_ptr<ConfigVersionUpdater>> updaters;
    {
        std::lock_guard lock(mMutex);
        for (const auto& [version, updater] : mVersionUpdaters) {
            updaters.push_back(updater);
        }
    }
    // No lock is held while an updater runs: it works through this configuration's own operations.
    for (const auto& updater : updaters) {
        if (GetUInt(kVersionKey, 0) < updater->GetVersion()) {
            updater->Update(this);
            SetUInt(kVersionKey, updater->GetVersion());
        }
    }
    Save();
}

} // namespace Lumo
