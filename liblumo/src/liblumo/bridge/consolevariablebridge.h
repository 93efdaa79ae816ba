#ifndef LIBLUMO_BRIDGE_CONSOLEVARIABLEBRIDGE_H
#define LIBLUMO_BRIDGE_CONSOLEVARIABLEBRIDGE_H

/* Plain functions through which game code reads and sets the console variables of the one registered store.
 * Until a store is registered, reads return their defaults and everything else does nothing. None of them saves
 * except CVarSave and CVarClearBlock.
 *
 * Every function may be called from any thread, also while CVarSetConsoleVariable replaces the store.
 * CVarGetString returns either the default pointer or a text that stays valid until the program exits: a later
 * set or clear of the variable, on any thread, never frees it. It does not change when the variable changes;
 * call CVarGetString again for the current value. */

#include "lumo/config/ColorTypes.h"

#include <stdint.h>

#ifdef __cplusplus
#include "lumo/config/SettingKey.h"

#include <memory>

namespace Lumo {
class ConsoleVariable;
struct CVar;
} // namespace Lumo

/* Framework side: these exchange shared pointers. */
void CVarSetConsoleVariable(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable);
std::shared_ptr<Lumo::ConsoleVariable> CVarGetConsoleVariable();
std::shared_ptr<Lumo::CVar> CVarGet(const char* name);

/* Reads and writes through a key of a CVarKeys.h, whose type and default come with it (see SettingKey.h). */
int32_t CVarGet(const Lumo::CVarKey<int32_t>& key);
int32_t CVarGet(const Lumo::CVarKey<int32_t>& key, int32_t fallback);
float CVarGet(const Lumo::CVarKey<float>& key);
void CVarSet(const Lumo::CVarKey<int32_t>& key, int32_t value);
void CVarSet(const Lumo::CVarKey<float>& key, float value);

extern "C" {
#endif

int32_t CVarGetInteger(const char* name, int32_t defaultValue);
float CVarGetFloat(const char* name, float defaultValue);
const char* CVarGetString(const char* name, const char* defaultValue);
Color_RGBA8 CVarGetColor(const char* name, Color_RGBA8 defaultValue);
Color_RGB8 CVarGetColor24(const char* name, Color_RGB8 defaultValue);

void CVarSetInteger(const char* name, int32_t value);
void CVarSetFloat(const char* name, float value);
void CVarSetString(const char* name, const char* value);
void CVarSetColor(const char* name, Color_RGBA8 value);
void CVarSetColor24(const char* name, Color_RGB8 value);

void CVarRegisterInteger(const char* name, int32_t defaultValue);
void CVarRegisterFloat(const char* name, float defaultValue);
void CVarRegisterString(const char* name, const char* defaultValue);
void CVarRegisterColor(const char* name, Color_RGBA8 defaultValue);
void CVarRegisterColor24(const char* name, Color_RGB8 defaultValue);

void CVarClear(const char* name);
void CVarClearBlock(const char* name);
void CVarCopy(const char* from, const char* to);
void CVarLoad(void);
void CVarSave(void);

#ifdef __cplusplus
}
#endif

#endif
