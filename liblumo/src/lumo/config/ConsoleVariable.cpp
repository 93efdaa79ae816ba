/*
 * Answers reads and writes of named, typed settings from a table in memory that several threads
 * share. The typed getters go through ReadRecord under a shared lock; the setters and
 * registrations go through WriteRecord under an exclusive one, which checks a name before adding
 * it and counts real changes in mChanges, so that a SaveHold can tell whether a save is due.
 * ClearVariable also edits the configuration, so it takes mPersistMutex first and the table's lock
 * second. The constructor loads the table, so defaults registered afterwards fill only the names
 * that loading left out.
 */
#include "lumo/config/ConsoleVariable.h"

#include "lumo/config/Config.h"
#include "lumo/config/InternedText.h"

#include "lumo/log/LogText.h"
#include "lumo/utils/GuardedLog.h"

#include <cstring>
#include <utility>

namespace Lumo {
namespace {
// WriteRecord calls this on the record before and after a write. A wrong "same" would let a
// SaveHold skip a needed save; a wrong "different" costs only an extra one.
bool SameCVarValue(const CVar& a, const CVar& b) {
    if (a.Type != b.Type) {
        return false;
    }
    switch (a.Type) {
    case ConsoleVariableType::Integer:
        return a.Integer == b.Integer;
    case ConsoleVariableType::Float:
        // Bytes are compared, not numbers: a NaN written again counts as unchanged, though NaN ==
        // NaN is false, while 0.0 and -0.0 count as different.
        return std::memcmp(&a.Float, &b.Float, sizeof a.Float) == 0;
    case ConsoleVariableType::String:
        // Equal pointers settle the case of two nulls and the usual one of the same interned text;
        // strcmp must not see a null.
        return a.String == b.String ||
               (a.String != nullptr && b.String != nullptr && std::strcmp(a.String, b.String) == 0);
    case ConsoleVariableType::Color:
        return a.Color.r == b.Color.r && a.Color.g == b.Color.g && a.Color.b == b.Color.b && a.Color.a == b.Color.a;
    case ConsoleVariableType::Color24:
        return a.Color24.r == b.Color24.r && a.Color24.g == b.Color24.g && a.Color24.b == b.Color24.b;
    }
    return false;
}
} // namespace

ConsoleVariable::ConsoleVariable(std::shared_ptr<Config> config)
    : Component("ConsoleVariables"), mConfig(std::move(config)) {
    Load();
    MarkInitialized();
}

ConsoleVariable::~ConsoleVariable() {
    LUMO_LOG(SPDLOG_TRACE, "destruct console variables");
}

// For mVariables the caller holds the exclusive lock; a table still being built needs none. The
// record lives on the heap, so the returned reference survives a rehash of the table.
CVar& ConsoleVariable::Slot(VariableMap& table, std::string_view name) {
    auto it = table.find(name);
    if (it == table.end()) {
        it = table.emplace(std::string(name), std::make_shared<CVar>()).first;
    }
    return *it->second;
}

// Checked before a name enters the table, so that every record in it has a key that can be saved.
// A name of 3 parts needs 3 + 2 = 5 levels.
bool ConsoleVariable::NameFits(std::string_view name) {
    // "CVars." above the name, and the members of a colour's block below it.
    return Config::KeyLevels(name) + 2 <= Config::kMaxKeyLevels;
}

void ConsoleVariable::ReportDeepName(std::string_view name) {
    LUMO_LOG(SPDLOG_WARN,
             "Console variable {}... has {} name parts, more than the {} the configuration can nest; it is not kept",
             EscapeForLog(name.substr(0, 60)), Config::KeyLevels(name), Config::kMaxKeyLevels - 2);
}

// Needs the exclusive lock, because it adds to mReportedNames. Once 64 names are noted, further
// ones are refused without a log line, which bounds both the set and the log.
bool ConsoleVariable::FitsOrReportOnce(std::string_view name) {
    if (NameFits(name)) {
        return true;
    }
    if (mReportedNames.size() < 64 && mReportedNames.emplace(name).second) {
        ReportDeepName(name);
    }
    return false;
}

// `read` gets null for a null or unknown name. It runs under the shared lock, so it must return a
// copy of what it needs and must not call a setter, which would wait for that same lock.
template <typename Read> auto ConsoleVariable::ReadRecord(const char* name, Read read) const {
    std::shared_lock lock(mVariablesMutex);
    const auto it = name != nullptr ? mVariables.find(std::string_view(name)) : mVariables.end();
    return read(it != mVariables.end() ? it->second.get() : nullptr);
}

template <typename Write> void ConsoleVariable::WriteRecord(const char* name, bool onlyWhenAbsent, Write write) {
    if (name == nullptr) {
        return;
    }
    std::unique_lock lock(mVariablesMutex);
    const auto it = mVariables.find(std::string_view(name));
    if (it != mVariables.end()) {
        if (!onlyWhenAbsent) {
            // Copied before the write, since `write` changes the record in place. Setting 5 over 5
            // then leaves mChanges alone.
            const CVar before = *it->second;
            write(*it->second);
            if (!SameCVarValue(before, *it->second)) {
                mChanges.fetch_add(1);
            }
        }
        return;
    }
    // Only a new name is checked; one already in the table passed the check when it was added.
    if (!FitsOrReportOnce(name)) {
        return;
    }
    write(Slot(mVariables, name));
    mChanges.fetch_add(1);
}

// The caller shares ownership, so the record outlives its removal. After a Load has swapped in new
// records, the one held here no longer follows later writes.
std::shared_ptr<CVar> ConsoleVariable::Get(const char* name) const {
    std::shared_lock lock(mVariablesMutex);
    const auto it = name != nullptr ? mVariables.find(std::string_view(name)) : mVariables.end();
    return it != mVariables.end() ? it->second : nullptr;
}

int32_t ConsoleVariable::GetInteger(const char* name, int32_t defaultValue) const {
    return ReadRecord(name, [&](const CVar* record) {
        return record != nullptr && record->Type == ConsoleVariableType::Integer ? record->Integer : defaultValue;
    });
}

// Number types are not converted: a record holding the Integer 2 gives the default, not 2.0.
float ConsoleVariable::GetFloat(const char* name, float defaultValue) const {
    return ReadRecord(name, [&](const CVar* record) {
        return record != nullptr && record->Type == ConsoleVariableType::Float ? record->Float : defaultValue;
    });
}

// The default is handed back as the same pointer, so it lives only as long as the caller keeps it.
const char* ConsoleVariable::GetString(const char* name, const char* defaultValue) const {
    return ReadRecord(name, [&](const CVar* record) {
        return record != nullptr && record->Type == ConsoleVariableType::String && record->String != nullptr
                   ? record->String
                   : defaultValue;
    });
}

Color_RGBA8 ConsoleVariable::GetColor(const char* name, Color_RGBA8 defaultValue) const {
    return ReadRecord(name, [&](const CVar* record) {
        if (record == nullptr) {
            return defaultValue;
        }
        if (record->Type == ConsoleVariableType::Color) {
            return record->Color;
        }
        // A colour without alpha reads as opaque: 10, 20, 30 becomes 10, 20, 30, 255.
        if (record->Type == ConsoleVariableType::Color24) {
            return Color_RGBA8{record->Color24.r, record->Color24.g, record->Color24.b, 255};
        }
        return defaultValue;
    });
}

Color_RGB8 ConsoleVariable::GetColor24(const char* name, Color_RGB8 defaultValue) const {
    return ReadRecord(name, [&](const CVar* record) {
        if (record == nullptr) {
            return defaultValue;
        }
        if (record->Type == ConsoleVariableType::Color24) {
            return record->Color24;
        }
        // The alpha is dropped, not blended in.
        if (record->Type == ConsoleVariableType::Color) {
            return Color_RGB8{record->Color.r, record->Color.g, record->Color.b};
        }
        return defaultValue;
    });
}

// Replaces the type along with the value, whatever the record held before. Both change under one
// lock, so no getter sees the new type with the old value.
void ConsoleVariable::SetInteger(const char* name, int32_t value) {
    WriteRecord(name, false, [&](CVar& record) {
        record.Type = ConsoleVariableType::Integer;
        record.Integer = value;
    });
}

void ConsoleVariable::SetFloat(const char* name, float value) {
    WriteRecord(name, false, [&](CVar& record) {
        record.Type = ConsoleVariableType::Float;
        record.Float = value;
    });
}

void ConsoleVariable::SetString(const char* name, const char* value) {
    // Interned before the lock is taken; the previous text is never freed, so readers on other threads that
    // still hold it are safe.
    const char* text = InternText(value != nullptr ? value : "");
    WriteRecord(name, false, [&](CVar& record) {
        record.Type = ConsoleVariableType::String;
        record.String = text;
    });
}

void ConsoleVariable::SetColor(const char* name, Color_RGBA8 value) {
    WriteRecord(name, false, [&](CVar& record) {
        record.Type = ConsoleVariableType::Color;
        record.Color = value;
    });
}

void ConsoleVariable::SetColor24(const char* name, Color_RGB8 value) {
    WriteRecord(name, false, [&](CVar& record) {
        record.Type = ConsoleVariableType::Color24;
        record.Color24 = value;
    });
}

void ConsoleVariable::RegisterInteger(const char* name, int32_t defaultValue) {
    WriteRecord(name, true, [&](CVar& record) {
        record.Type = ConsoleVariableType::Integer;
        record.Integer = defaultValue;
    });
}

void ConsoleVariable::RegisterFloat(const char* name, float defaultValue) {
    WriteRecord(name, true, [&](CVar& record) {
        record.Type = ConsoleVariableType::Float;
        record.Float = defaultValue;
    });
}

void ConsoleVariable::RegisterString(const char* name, const char* defaultValue) {
    const char* text = InternText(defaultValue != nullptr ? defaultValue : "");
    WriteRecord(name, true, [&](CVar& record) {
        record.Type = ConsoleVariableType::String;
        record.String = text;
    });
}

void ConsoleVariable::RegisterColor(const char* name, Color_RGBA8 defaultValue) {
    WriteRecord(name, true, [&](CVar& record) {
        record.Type = ConsoleVariableType::Color;
        record.Color = defaultValue;
    });
}

void ConsoleVariable::RegisterColor24(const char* name, Color_RGB8 defaultValue) {
    WriteRecord(name, true, [&](CVar& record) {
        record.Type = ConsoleVariableType::Color24;
        record.Color24 = defaultValue;
    });
}

void ConsoleVariable::CopyVariable(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        return;
    }
    std::unique_lock lock(mVariablesMutex);
    if (!FitsOrReportOnce(to)) {
        return;
    }
    const auto source = mVariables.find(std::string_view(from));
    if (source == mVariables.end()) {
        return;
    }
    // Texts are interned, so sharing the pointer is as good as a fresh copy.
    const CVar value = *source->second;
    // The value was copied out first because adding `to` may rehash the table and invalidate
    // `source`. The target gets a record of its own, so later writes to `from` do not reach it.
    Slot(mVariables, to) = value;
}

void ConsoleVariable::ClearVariable(const char* name) {
    if (name == nullptr) {
        return;
    }
    // Held to the end, so that no Save can run between the removal from the table and the erasures
    // below and write the variable back.
    std::lock_guard persistLock(mPersistMutex);
    if (!mConfig) {
        return;
    }
    const std::string variable = name;
    std::vector<std::string> configKeys;
    {
        std::unique_lock lock(mVariablesMutex);
        auto it = mVariables.find(variable);
        if (it != mVariables.end()) {
            const ConsoleVariableType type = it->second->Type;
            // A colour is one record here but a block in the configuration: clearing a colour
            // "Tint" also drops "Tint.R" to "Tint.Type" from the table and notes their keys for
            // erasure.
            if (type == ConsoleVariableType::Color || type == ConsoleVariableType::Color24) {
                for (const char* part : sColourParts) {
                    const std::string child = variable + "." + part;
                    mVariables.erase(child);
                    configKeys.push_back("CVars." + child);
                }
            }
            // A text is interned, not owned by the record, so there is nothing to release: a holder of the record
            // keeps reading its last text.
            mVariables.erase(variable);
            mChanges.fetch_add(1);
        }
    }
    for (const std::string& key : configKeys) {
        mConfig->Erase(key);
    }
    // Runs even when the table had no such variable, so an entry that loading skipped, such as a
    // number too large for an integer, is erased too.
    mConfig->Erase("CVars." + variable);
}

} // namespace Lumo
