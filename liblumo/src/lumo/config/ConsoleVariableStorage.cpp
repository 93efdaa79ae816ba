// Loading and saving of the console variables: the "CVars" block of the configuration and the legacy file.
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/config/InternedText.h"
#include "lumo/core/Context.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/Math.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StringHelper.h"
#include "lumo_box/Utf8.h"

#include "lumo/utils/GuardedLog.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <unordered_set>

namespace Lumo {
namespace {
using ConfigJson = nlohmann::json;

constexpr const char* sLegacyFileName = "cvars.cfg";
// Far above any list of settings; a larger file is not read at all.
constexpr uint64_t sMaxLegacyBytes = uint64_t{16} << 20;

// A colour channel from 0 to 255: an integer as it is, a float truncated toward 0 first, a boolean 0 or 1. A number
// outside is refused, not cut to its low 8 bits.
std::optional<uint8_t> ReadChannel(const ConfigJson& colour, const char* channel) {
    const auto it = colour.find(channel);
    if (it == colour.end()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        const auto number = BoundedJson::IntegerIn(*it, 0, 255);
        return number ? std::optional<uint8_t>(static_cast<uint8_t>(*number)) : std::nullopt;
    }
    if (it->is_number_float()) {
        const double truncated = std::trunc(it->get<double>());
        if (!(truncated >= 0.0 && truncated <= 255.0)) {
            return std::nullopt;
        }
        return static_cast<uint8_t>(truncated);
    }
    if (it->is_boolean()) {
        return static_cast<uint8_t>(it->get<bool>() ? 1 : 0);
    }
    return std::nullopt;
}

// Returns false when the colour cannot be read; the variable is then skipped and its entries stay in the file.
bool LoadColour(CVar& record, const ConfigJson& colour, bool withAlpha) {
    const auto r = ReadChannel(colour, "R");
    const auto g = ReadChannel(colour, "G");
    const auto b = ReadChannel(colour, "B");
    const auto a = withAlpha ? ReadChannel(colour, "A") : std::optional<uint8_t>(0);
    if (!r || !g || !b || !a) {
        return false;
    }
    if (withAlpha) {
        record.Type = ConsoleVariableType::Color;
        record.Color = Color_RGBA8{*r, *g, *b, *a};
    } else {
        record.Type = ConsoleVariableType::Color24;
        record.Color24 = Color_RGB8{*r, *g, *b};
    }
    return true;
}

std::optional<std::string> LegacyFilePath() {
    try {
        return Context::GetPathRelativeToAppDirectory(sLegacyFileName);
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Cannot look for legacy console variables: {}", e.what());
        return std::nullopt;
    }
}

// False when there is no legacy file to migrate.
bool ReadLegacyLines(std::string& path, std::vector<std::string>& lines) {
    const auto found = LegacyFilePath();
    if (!found) {
        return false;
    }
    path = *found;
    RegularFile::Contents text = RegularFile::Read(path, sMaxLegacyBytes);
    if (!text.Ok()) {
        if (text.Result != RegularFile::Problem::Missing) {
            LUMO_LOG(SPDLOG_WARN, "Not migrating the legacy console variables: {} {}", path, text.Reason());
        }
        return false;
    }
    // As the legacy reader had it: the text ends at its first zero byte.
    text.Bytes.resize(std::strlen(text.Bytes.c_str()));
    lines = StringHelper::Split(text.Bytes, "\n");
    return true;
}
} // namespace

void ConsoleVariable::LoadInto(VariableMap& table, const std::string& path, const ConfigJson& items) {
    if (!items.is_object()) {
        return;
    }
    const std::string prefix = path.empty() ? path : path + ".";
    for (auto it = items.begin(); it != items.end(); ++it) {
        const std::string name = prefix + it.key();
        if (!NameFits(name)) {
            ReportDeepName(name);
            continue;
        }
        const ConfigJson& value = it.value();
        switch (value.type()) {
        case ConfigJson::value_t::object: {
            const auto type = value.find("Type");
            const bool rgba = type != value.end() && *type == "RGBA";
            const bool rgb = type != value.end() && *type == "RGB";
            if (rgba || rgb) {
                CVar colour;
                if (LoadColour(colour, value, rgba)) {
                    Slot(table, name) = colour;
                } else {
                    LUMO_LOG(SPDLOG_WARN, "Skipping console variable {}: its colour channels cannot be read", name);
                }
            } else {
                LoadInto(table, name, value);
            }
            break;
        }
        case ConfigJson::value_t::string: {
            CVar& record = Slot(table, name);
            record.Type = ConsoleVariableType::String;
            record.String = InternText(value.get_ref<const std::string&>());
            break;
        }
        case ConfigJson::value_t::boolean: {
            CVar& record = Slot(table, name);
            record.Type = ConsoleVariableType::Integer;
            record.Integer = value.get<bool>() ? 1 : 0;
            break;
        }
        case ConfigJson::value_t::number_integer:
        case ConfigJson::value_t::number_unsigned: {
            // A number outside the type is refused like any other bad value, not cut to its low 32 bits; it stays
            // in the file until the variable is set.
            const auto number = BoundedJson::IntegerIn(value, INT32_MIN, INT32_MAX);
            if (!number) {
                LUMO_LOG(SPDLOG_WARN, "Skipping console variable {}: {} does not fit an integer", name, value.dump());
                break;
            }
            CVar& record = Slot(table, name);
            record.Type = ConsoleVariableType::Integer;
            record.Integer = static_cast<int32_t>(*number);
            break;
        }
        case ConfigJson::value_t::number_float: {
            CVar& record = Slot(table, name);
            record.Type = ConsoleVariableType::Float;
            record.Float = static_cast<float>(value.get<double>());
            break;
        }
        default:
            break;
        }
    }
}

void ConsoleVariable::LoadFromPath(const std::string& path, const ConfigJson& items) {
    std::unique_lock lock(mVariablesMutex);
    LoadInto(mVariables, path, items);
}

bool ConsoleVariable::ApplyLegacyLines(VariableMap& table, const std::vector<std::string>& lines) {
    bool allKept = true;
    for (const std::string& line : lines) {
        if (line.empty()) {
            continue;
        }
        const auto pieces = StringHelper::Split(line, " = ");
        if (pieces.size() < 2) {
            continue;
        }
        std::string name = pieces[0];
        std::string value = pieces[1];
        // The configuration file is JSON: a byte that is not UTF-8 there would make every later save fail.
        if (!Utf8::IsValid(name) || !Utf8::IsValid(value)) {
            name = Utf8::Repaired(name);
            value = Utf8::Repaired(value);
            LUMO_LOG(SPDLOG_WARN, "Legacy console variable {} is not valid UTF-8; stored as {}", name, value);
        }
        if (!NameFits(name)) {
            ReportDeepName(name);
            allKept = false;
            continue;
        }
        bool stored = false;

        if (value.find('"') == std::string::npos && value.find('#') != std::string::npos) {
            std::string hex = StringHelper::Replace(value, "#", "");
            hex = hex.substr(0, hex.find('\r'));
            errno = 0;
            char* end = nullptr;
            const unsigned long long bits = std::strtoull(hex.c_str(), &end, 16);
            if (end != hex.c_str() && errno != ERANGE) {
                CVar& record = Slot(table, name);
                record.Type = ConsoleVariableType::Color;
                record.Color = Color_RGBA8{static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                                           static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
                stored = true;
            }
        }
        if (value.find('"') != std::string::npos) {
            CVar& record = Slot(table, name);
            record.Type = ConsoleVariableType::String;
            record.String = InternText(StringHelper::Replace(value, "\"", ""));
            stored = true;
        }
        // Both number readings run: a whole number ends up an Integer, anything else with a fraction a Float.
        if (Math::IsNumber<float>(value)) {
            char* end = nullptr;
            const float number = std::strtof(value.c_str(), &end);
            if (end != value.c_str() && std::isfinite(number)) {
                CVar& record = Slot(table, name);
                record.Type = ConsoleVariableType::Float;
                record.Float = number;
                stored = true;
            }
        }
        if (Math::IsNumber<int32_t>(value)) {
            errno = 0;
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && errno != ERANGE && number >= std::numeric_limits<int32_t>::min() &&
                number <= std::numeric_limits<int32_t>::max()) {
                CVar& record = Slot(table, name);
                record.Type = ConsoleVariableType::Integer;
                record.Integer = static_cast<int32_t>(number);
                stored = true;
            }
        }
        if (!stored) {
            LUMO_LOG(SPDLOG_WARN, "Skipping legacy console variable {}: cannot read the value {}", name, value);
            // A blank value holds nothing that could be lost.
            allKept = allKept && value.find_first_not_of(" \t\r") == std::string::npos;
        }
    }
    return allKept;
}

bool ConsoleVariable::MigratesLegacy() const {
    // Without a configuration file the values would have nowhere to go and the legacy file would stay, to be
    // applied again each time; it is not looked for at all.
    return mConfig && mConfig->HasFile();
}

void ConsoleVariable::FinishLegacyMigration(const std::string& legacyPath, bool allKept) {
    // The legacy file goes only once its values are safely in the configuration file.
    if (!SaveLocked()) {
        LUMO_LOG(SPDLOG_ERROR,
                 "Could not migrate the legacy console variables: the configuration was not saved; {} was kept",
                 legacyPath);
        return;
    }
    if (!allKept) {
        // The values that could not be read exist nowhere else: the file stays, under a name that is not migrated
        // again, for the user to mend by hand.
        std::string error;
        if (const auto aside = AtomicFile::MoveAside(legacyPath, ".unread-", error)) {
            LUMO_LOG(SPDLOG_WARN,
                     "Some legacy console variables could not be read and were not migrated; {} was kept as {}",
                     legacyPath, *aside);
        } else {
            LUMO_LOG(SPDLOG_ERROR,
                     "Some legacy console variables could not be read, and {} could not be kept aside "
                     "({}); it stays in place",
                     legacyPath, error);
        }
        return;
    }
    std::error_code error;
    std::filesystem::remove(legacyPath, error);
    if (error) {
        LUMO_LOG(SPDLOG_ERROR, "Migrated the legacy console variables but could not delete {}: {}", legacyPath,
                 error.message());
    }
}

void ConsoleVariable::LoadLegacy() {
    std::lock_guard persistLock(mPersistMutex);
    std::string legacyPath;
    std::vector<std::string> lines;
    if (!MigratesLegacy() || !ReadLegacyLines(legacyPath, lines)) {
        return;
    }
    bool allKept = false;
    {
        std::unique_lock lock(mVariablesMutex);
        allKept = ApplyLegacyLines(mVariables, lines);
    }
    FinishLegacyMigration(legacyPath, allKept);
}

bool ConsoleVariable::LoadLegacyLines(const std::vector<std::string>& lines) {
    std::unique_lock lock(mVariablesMutex);
    return ApplyLegacyLines(mVariables, lines);
}

void ConsoleVariable::Load() {
    std::lock_guard persistLock(mPersistMutex);
    LoadLocked();
}

void ConsoleVariable::LoadLocked() {
    if (!mConfig) {
        return;
    }
    mConfig->Reload();
    const ConfigJson nested = mConfig->GetNestedJson();

    // The new table is built aside and swapped in, so readers never see it half filled.
    VariableMap fresh;
    if (nested.is_object()) {
        const auto block = nested.find("CVars");
        if (block != nested.end()) {
            LoadInto(fresh, "", *block);
        }
    }
    std::string legacyPath;
    std::vector<std::string> lines;
    const bool hasLegacy = MigratesLegacy() && ReadLegacyLines(legacyPath, lines);
    const bool allKept = ApplyLegacyLines(fresh, lines);
    {
        std::unique_lock lock(mVariablesMutex);
        mVariables.swap(fresh);
    }
    if (hasLegacy) {
        FinishLegacyMigration(legacyPath, allKept);
    }
}

namespace {
// The innermost save hold of this thread, whichever console variables it holds. Each thread's own, so not in a
// record.
thread_local ConsoleVariable::SaveHold* tlsSaveHold = nullptr;
} // namespace

void ConsoleVariable::Save() {
    for (SaveHold* hold = tlsSaveHold; hold != nullptr; hold = hold->mOuter) {
        if (&hold->mVariables == this) {
            hold->mSaveAsked = true;
            return;
        }
    }
    std::lock_guard persistLock(mPersistMutex);
    SaveLocked();
}

ConsoleVariable::SaveHold::SaveHold(ConsoleVariable& variables)
    : mVariables(variables), mOuter(tlsSaveHold), mChangesAtStart(variables.mChanges.load()) {
    tlsSaveHold = this;
}

ConsoleVariable::SaveHold::~SaveHold() {
    tlsSaveHold = mOuter;
    if (mSaveAsked && mVariables.mChanges.load() != mChangesAtStart) {
        mVariables.Save();
    }
}

bool ConsoleVariable::SaveLocked() {
    if (!mConfig) {
        return false;
    }
    std::vector<std::pair<std::string, CVar>> snapshot;
    {
        std::shared_lock lock(mVariablesMutex);
        snapshot.reserve(mVariables.size());
        for (const auto& [name, record] : mVariables) {
            snapshot.emplace_back(name, *record);
        }
    }
    std::unordered_set<std::string_view> names;
    for (const auto& entry : snapshot) {
        names.insert(entry.first);
    }

    // Kept from variable to variable: the keys of a colour's members, looked at for every variable saved, then
    // cost no new text each.
    std::string key;
    std::string child;
    for (const auto& [name, value] : snapshot) {
        key.assign("CVars.").append(name);
        if (value.Type == ConsoleVariableType::Color || value.Type == ConsoleVariableType::Color24) {
            // A plain value saved earlier under the same name would leave no room for the colour's block.
            mConfig->Erase(key);
        } else {
            // Likewise the block of a colour saved earlier, unless those names are variables of their own.
            const size_t keyEnd = key.size();
            for (const char* part : sColourParts) {
                child.assign(name).append(".").append(part);
                if (names.find(child) == names.end()) {
                    key.resize(keyEnd);
                    key.append(".").append(part);
                    mConfig->Erase(key);
                }
            }
            key.resize(keyEnd);
        }
        switch (value.Type) {
        case ConsoleVariableType::Integer:
            mConfig->SetInt(key, value.Integer);
            break;
        case ConsoleVariableType::Float:
            mConfig->SetFloat(key, value.Float);
            break;
        case ConsoleVariableType::String:
            mConfig->SetString(key, value.String != nullptr ? value.String : "");
            break;
        case ConsoleVariableType::Color:
            mConfig->SetUInt(key + ".R", value.Color.r);
            mConfig->SetUInt(key + ".G", value.Color.g);
            mConfig->SetUInt(key + ".B", value.Color.b);
            mConfig->SetUInt(key + ".A", value.Color.a);
            mConfig->SetString(key + ".Type", "RGBA");
            break;
        case ConsoleVariableType::Color24:
            mConfig->SetUInt(key + ".R", value.Color24.r);
            mConfig->SetUInt(key + ".G", value.Color24.g);
            mConfig->SetUInt(key + ".B", value.Color24.b);
            mConfig->SetString(key + ".Type", "RGB");
            break;
        }
    }
    return mConfig->TrySave();
}

void ConsoleVariable::ClearBlock(const char* name) {
    if (name == nullptr) {
        return;
    }
    std::lock_guard persistLock(mPersistMutex);
    if (!mConfig) {
        return;
    }
    mConfig->EraseBlock(std::string("CVars.") + name);
    LoadLocked();
}

} // namespace Lumo
