#pragma once

// The settings file behind every choice the program keeps between runs; the console variables have their own block
// in it.

#include "lumo/config/SettingKey.h"
#include "lumo/core/Component.h"
#include "lumo/utils/BoundedJson.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace Lumo {

class ConfigVersionUpdater;
class Window;

// The program's settings file, a JSON document addressed by dotted keys ("Window.Backend.Id" is member "Id" of
// block "Backend" of block "Window"). Typed reads never fail: a missing key or a value of another type gives the
// caller's default. Changes reach the disk only through Save (SetBlock, EraseBlock and RunVersionUpdates save by
// themselves), which replaces the file through a ".tmp" file so that it is always complete.
//
// Thread-safe: every operation may be called from any thread.
class Config : public Component {
public:
    // The path "None" means that there is no file: nothing is read or written.
    Config(std::string path, std::shared_ptr<Window> window);
    ~Config() override;

    // File
    const std::string& GetPath() const { return mPath; }
    // False for the path "None".
    bool HasFile() const;
    void Reload();
    // Replaces the content by a JSON text held in memory, as Reload does with the file's; a text that is not a JSON
    // object is logged and leaves the configuration empty. The file is neither read nor written.
    void ReloadFromText(std::string_view text);
    // Never throws; failures are logged and leave the previous file in place.
    virtual void Save();
    // Save, telling whether the file now holds the content (false for the path "None").
    bool TrySave();
    nlohmann::json GetNestedJson() const;

    // Typed reads
    std::string GetString(std::string_view key, const std::string& defaultValue = "") const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    uint32_t GetUInt(std::string_view key, uint32_t defaultValue = 0) const;
    bool Contains(std::string_view key) const;

    // Writes
    void SetString(std::string_view key, const std::string& value);
    void SetFloat(std::string_view key, float value);
    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, int32_t value);
    void SetUInt(std::string_view key, uint32_t value);
    void Erase(std::string_view key);
    void EraseBlock(std::string_view key);
    void SetBlock(std::string_view key, nlohmann::json block);
    void Copy(std::string_view fromKey, std::string_view toKey);

    // Reads and writes through a key of ConfigKeys.h, whose type and default come with it. The two-argument reads
    // take another fallback where the caller must tell a missing entry from the default.
    int32_t Get(const ConfigKey<int32_t>& key) const { return GetInt(key.Name, key.Default); }
    int32_t Get(const ConfigKey<int32_t>& key, int32_t fallback) const { return GetInt(key.Name, fallback); }
    bool Get(const ConfigKey<bool>& key) const { return GetBool(key.Name, key.Default); }
    bool Get(const ConfigKey<bool>& key, bool fallback) const { return GetBool(key.Name, fallback); }
    std::string Get(const ConfigKey<const char*>& key) const { return GetString(key.Name, key.Default); }
    void Set(const ConfigKey<int32_t>& key, int32_t value) { SetInt(key.Name, value); }
    void Set(const ConfigKey<bool>& key, bool value) { SetBool(key.Name, value); }
    void Set(const ConfigKey<const char*>& key, const std::string& value) { SetString(key.Name, value); }

    // Version upgrades
    bool RegisterVersionUpdater(std::shared_ptr<ConfigVersionUpdater> updater);
    void RunVersionUpdates();

    // Lookup behind every read. A missing middle part of a dotted key is skipped: with "A" holding "B" and no
    // "X", "A.X.B" finds "A.B".
    nlohmann::json Nested(std::string_view key) const;
    static std::string FormatNestedKey(std::string_view key);

    // Nesting levels a key makes in the file: one per part, and a "/" inside a part starts a further one. A key of
    // more than kMaxKeyLevels is not stored: the file would nest deeper than the reader accepts, and the next start
    // would refuse it.
    static size_t KeyLevels(std::string_view key);
    static constexpr size_t kMaxKeyLevels = BoundedJson::kMaxDepth;
    // Thousands of times any settings file; a larger one is not read (and not replaced).
    static constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;

private:
    void SetLeaf(std::string_view key, nlohmann::json value);
    void EnsureTreeLocked() const;
    // Whether a leaf set in this run (since the file was last read) and placed before `placing` lies at `pointer` or
    // below it.
    bool PlacedThisRunLocked(const std::string& pointer, const std::string& placing) const;
    void ForgetSetsLocked();
    // Under saveMutex: the file as it is, written beside it before a save drops a node of it.
    bool KeepCopyOfFile();
    const nlohmann::json& FindLocked(std::string_view key) const;

    // One reload or save of this configuration at a time, from the file's read or the tree's snapshot to the end.
    // Taken first, so that saveMutex and mMutex are each held alone, never one inside the other.
    std::mutex mFileMutex;
    // Serialises the reads and writes of every configuration file.
    static std::mutex saveMutex;

    mutable std::mutex mMutex; // guards every member below except mPath and mWindow
    // One member per leaf, named by its JSON pointer ("/Window/Backend/Id"); every read and write works on it.
    nlohmann::json mFlattenedJson;
    // The nested form as last read by Reload or written by Save.
    nlohmann::json mNestedJson;
    const std::string mPath;
    bool mIsNewInstance;
    std::map<uint32_t, std::shared_ptr<ConfigVersionUpdater>> mVersionUpdaters;
    const std::shared_ptr<Window> mWindow;

    // The nested form of mFlattenedJson, so that reads need not unflatten the whole file each time; any write
    // marks it stale and the next read rebuilds it.
    mutable nlohmann::json mTree;
    mutable bool mTreeValid = false;
    // Keys already reported as unstorable (a value where a block is needed, or nested too deep), so each is logged
    // once.
    mutable std::set<std::string, std::less<>> mReportedConflicts;
    // The file could neither be read nor moved aside: never replace it, it may still hold the user's settings.
    bool mKeepFile = false;
    // The leaves set since the file was read, by JSON pointer. One of them replaces a node of the file that stands
    // in its way (an array or a value where its block goes), which a value of the file never does.
    std::set<std::string, std::less<>> mSetThisRun;
    // The nodes of the file so replaced, each logged once and kept in one copy of the file.
    mutable std::set<std::string, std::less<>> mReplaced;
    // Set when a node of the file was replaced; the next save first keeps the file beside it, as for a file that
    // cannot be read. Not guarded: it is taken under saveMutex alone.
    mutable std::atomic<bool> mKeepCopyBeforeSave{false};
};

} // namespace Lumo
