#pragma once

// The store of console variables: the named settings that the game, the renderer and the menus read and change
// while the program runs.

#include "lumo/config/CVar.h"
#include "lumo/config/ColorTypes.h"
#include "lumo/config/SettingKey.h"
#include "lumo/core/Component.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Lumo {

class Config;

// The console variables: named, typed settings kept in the "CVars" block of the configuration file, where the
// dots of a name become nesting levels ("gPort.Resolution.Mode"). Reads never fail: a missing name or another
// type gives the caller's default. Only Save (and ClearBlock) write the file.
//
// Thread-safe: game threads read and set variables while the main thread does the same. Reads take a shared lock
// and never allocate. Texts returned by GetString stay readable until the program exits (see InternedText.h).
class ConsoleVariable : public Component {
public:
    // Loads the variables from the configuration, which may be empty (then nothing is loaded, saved or cleared).
    explicit ConsoleVariable(std::shared_ptr<Config> config);
    ~ConsoleVariable() override;

    // Reads
    std::shared_ptr<CVar> Get(const char* name) const;
    int32_t GetInteger(const char* name, int32_t defaultValue) const;
    float GetFloat(const char* name, float defaultValue) const;
    const char* GetString(const char* name, const char* defaultValue) const;
    Color_RGBA8 GetColor(const char* name, Color_RGBA8 defaultValue) const;
    Color_RGB8 GetColor24(const char* name, Color_RGB8 defaultValue) const;

    // Writes; none of them touches the configuration.
    void SetInteger(const char* name, int32_t value);
    void SetFloat(const char* name, float value);
    void SetString(const char* name, const char* value);
    void SetColor(const char* name, Color_RGBA8 value);
    void SetColor24(const char* name, Color_RGB8 value);

    // Registration: sets the default only when the name is not there yet (of any type).
    void RegisterInteger(const char* name, int32_t defaultValue);
    void RegisterFloat(const char* name, float defaultValue);
    void RegisterString(const char* name, const char* defaultValue);
    void RegisterColor(const char* name, Color_RGBA8 defaultValue);
    void RegisterColor24(const char* name, Color_RGB8 defaultValue);

    // Removal and copies
    void ClearVariable(const char* name);
    void ClearBlock(const char* name);
    void CopyVariable(const char* from, const char* to);

    // Reads and writes through a key of a CVarKeys.h, whose type and default come with it. The two-argument reads
    // take another fallback where the caller must tell a missing variable from the default.
    template <typename T> T Get(const CVarKey<T>& key) const { return Get(key, key.Default); }
    int32_t Get(const CVarKey<int32_t>& key, int32_t fallback) const { return GetInteger(key.Name, fallback); }
    float Get(const CVarKey<float>& key, float fallback) const { return GetFloat(key.Name, fallback); }
    const char* Get(const CVarKey<const char*>& key, const char* fallback) const {
        return GetString(key.Name, fallback);
    }
    void Set(const CVarKey<int32_t>& key, int32_t value) { SetInteger(key.Name, value); }
    void Set(const CVarKey<float>& key, float value) { SetFloat(key.Name, value); }
    void Set(const CVarKey<const char*>& key, const char* value) { SetString(key.Name, value); }
    template <typename T> void Clear(const CVarKey<T>& key) { ClearVariable(key.Name); }

    // Persistence
    void Save();
    // While one lives, Save on its thread only notes the request; when it ends, one save is made, and only when a
    // variable was changed, added or removed meanwhile. A reload that writes back what it read writes no file.
    class SaveHold {
    public:
        explicit SaveHold(ConsoleVariable& variables);
        ~SaveHold();
        SaveHold(const SaveHold&) = delete;
        SaveHold& operator=(const SaveHold&) = delete;

    private:
        friend class ConsoleVariable;
        ConsoleVariable& mVariables;
        SaveHold* mOuter;
        uint64_t mChangesAtStart;
        bool mSaveAsked = false;
    };
    void Load();
    void LoadFromPath(const std::string& path, const nlohmann::json& items);
    void LoadLegacy();
    // Applies lines of the legacy file's form held in memory, as LoadLegacy does those of the file; nothing is saved
    // and no file is touched. False when a line's name or value could not be kept.
    bool LoadLegacyLines(const std::vector<std::string>& lines);

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using VariableMap = std::unordered_map<std::string, std::shared_ptr<CVar>, NameHash, std::equal_to<>>;

    // The entries a colour's block holds in the configuration, under the colour's own key.
    static constexpr const char* sColourParts[] = {"R", "G", "B", "A", "Type"};

    template <typename Read> auto ReadRecord(const char* name, Read read) const;
    template <typename Write> void WriteRecord(const char* name, bool onlyWhenAbsent, Write write);

    static CVar& Slot(VariableMap& table, std::string_view name);
    // False for a name whose key the configuration could not store: too many parts (dots, and slashes inside parts)
    // for the file's nesting limit, counting the block a colour makes. ReportDeepName logs the refusal in one line.
    static bool NameFits(std::string_view name);
    static void ReportDeepName(std::string_view name);
    // A write to a refused name is reported once per name (code may repeat it every frame).
    bool FitsOrReportOnce(std::string_view name);
    static void LoadInto(VariableMap& table, const std::string& path, const nlohmann::json& items);
    // False when a line's name or value could not be kept.
    static bool ApplyLegacyLines(VariableMap& table, const std::vector<std::string>& lines);
    // Whether the legacy file is looked for: only for a configuration with a file to migrate it into.
    bool MigratesLegacy() const;
    void FinishLegacyMigration(const std::string& legacyPath, bool allKept);
    void LoadLocked();
    bool SaveLocked();

    // Serialises Load, Save, LoadLegacy, ClearVariable and ClearBlock, so that the file always gets the table's
    // latest state. Taken before mVariablesMutex, never while holding it.
    std::mutex mPersistMutex;
    mutable std::shared_mutex mVariablesMutex; // guards mVariables and every field of the records in it
    VariableMap mVariables;
    std::set<std::string, std::less<>> mReportedNames; // guarded by mVariablesMutex: a bounded few
    // Writes that changed a value, added or removed a variable; read by SaveHold.
    std::atomic<uint64_t> mChanges{0};
    const std::shared_ptr<Config> mConfig;
};

} // namespace Lumo
