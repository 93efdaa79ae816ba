/*
 * Gives C and C++ callers free functions over one registered console variable store. A call takes
 * a strong copy of the store under a short lock and then works on it outside the lock, so
 * replacing the store does not wait for calls in progress. While no store is registered, getters
 * return the caller's default or null, and the other calls do nothing. The overloads that take a
 * typed key go through the C functions and so follow the same path.
 */
#include "liblumo/bridge/consolevariablebridge.h"

#include "lumo/config/ConsoleVariable.h"

#include <mutex>
#include <type_traits>
#include <utility>

namespace {
// The registered store. Guarded by a lock, so that game threads may call in while the main thread registers or
// replaces it. Trivially destructible: game threads may still call in while the program's static objects are torn
// down, so the store's owner lives on the heap from its registration to the next one.
struct ConsoleVariableRegistration {
    std::mutex Mutex;                                        // guards Store
    std::shared_ptr<Lumo::ConsoleVariable>* Store = nullptr; // null while none is registered
};
// Holding the shared_ptr by value would give the struct a destructor that runs at exit, and this
// check would then fail. It also needs a standard library whose std::mutex is trivially
// destructible.
static_assert(std::is_trivially_destructible_v<ConsoleVariableRegistration>);

// Set up at compile time, so a call made from another static object's constructor already finds a
// usable lock and no store.
constinit ConsoleVariableRegistration sConsoleVariable;

std::shared_ptr<Lumo::ConsoleVariable> LoadStore() {
    std::lock_guard lock(sConsoleVariable.Mutex);
    // The copy is made while the lock is held, so the reference count rises before another thread
    // can delete the owner it is copied from.
    return sConsoleVariable.Store != nullptr ? *sConsoleVariable.Store : nullptr;
}

// Each call works on its own strong copy, which keeps the store alive for the call even if it is replaced.
template <typename Result, typename Call> Result WithStore(Result defaultValue, Call call) {
    // If the store is replaced during the call, this copy may be its last owner, and the store is
    // then destroyed on the calling thread.
    const std::shared_ptr<Lumo::ConsoleVariable> store = LoadStore();
    return store ? call(*store) : defaultValue;
}

// Chosen by its single argument, for calls that have no result to fall back on.
template <typename Call> void WithStore(Call call) {
    const std::shared_ptr<Lumo::ConsoleVariable> store = LoadStore();
    if (store) {
        call(*store);
    }
}
} // namespace

void CVarSetConsoleVariable(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable) {
    // Allocated before the lock is taken, so the lock covers only the pointer swap. An empty
    // argument becomes a null pointer, which unregisters the store.
    auto* next = consoleVariable ? new std::shared_ptr<Lumo::ConsoleVariable>(std::move(consoleVariable)) : nullptr;
    std::shared_ptr<Lumo::ConsoleVariable>* previous = nullptr;
    {
        // The mutex is not recursive: if the old store were destroyed under it and its destructor
        // called back into these functions, the thread would deadlock.
        std::lock_guard lock(sConsoleVariable.Mutex);
        previous = std::exchange(sConsoleVariable.Store, next);
    }
    // The previous store, if this was its last owner, goes here, outside the lock.
    delete previous;
}

// The caller gets a strong copy, so holding on to it keeps the store alive even after it has been
// unregistered.
std::shared_ptr<Lumo::ConsoleVariable> CVarGetConsoleVariable() {
    return LoadStore();
}

std::shared_ptr<Lumo::CVar> CVarGet(const char* name) {
    return WithStore(std::shared_ptr<Lumo::CVar>(), [&](Lumo::ConsoleVariable& store) { return store.Get(name); });
}

int32_t CVarGet(const Lumo::CVarKey<int32_t>& key) {
    return CVarGetInteger(key.Name, key.Default);
}

// The fallback takes the place of the key's own default for this call. With a key whose default is
// 0 and a fallback of 3, the result is 3 while no store is registered.
int32_t CVarGet(const Lumo::CVarKey<int32_t>& key, int32_t fallback) {
    return CVarGetInteger(key.Name, fallback);
}

float CVarGet(const Lumo::CVarKey<float>& key) {
    return CVarGetFloat(key.Name, key.Default);
}

void CVarSet(const Lumo::CVarKey<int32_t>& key, int32_t value) {
    CVarSetInteger(key.Name, value);
}

void CVarSet(const Lumo::CVarKey<float>& key, float value) {
    CVarSetFloat(key.Name, value);
}

extern "C" {

// The default is used in two places: WithStore returns it when there is no store, and otherwise
// the store receives it along with the name. The other getters that take a default work the same
// way.
int32_t CVarGetInteger(const char* name, int32_t defaultValue) {
    return WithStore(defaultValue, [&](Lumo::ConsoleVariable& store) { return store.GetInteger(name, defaultValue); });
}

float CVarGetFloat(const char* name, float defaultValue) {
    return WithStore(defaultValue, [&](Lumo::ConsoleVariable& store) { return store.GetFloat(name, defaultValue); });
}

const char* CVarGetString(const char* name, const char* defaultValue) {
    return WithStore(defaultValue, [&](Lumo::ConsoleVariable& store) { return store.GetString(name, defaultValue); });
}

Color_RGBA8 CVarGetColor(const char* name, Color_RGBA8 defaultValue) {
    return WithStore(defaultValue, [&](Lumo::ConsoleVariable& store) { return store.GetColor(name, defaultValue); });
}

Color_RGB8 CVarGetColor24(const char* name, Color_RGB8 defaultValue) {
    return WithStore(defaultValue, [&](Lumo::ConsoleVariable& store) { return store.GetColor24(name, defaultValue); });
}

void CVarSetInteger(const char* name, int32_t value) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.SetInteger(name, value); });
}

void CVarSetFloat(const char* name, float value) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.SetFloat(name, value); });
}

void CVarSetString(const char* name, const char* value) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.SetString(name, value); });
}

void CVarSetColor(const char* name, Color_RGBA8 value) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.SetColor(name, value); });
}

void CVarSetColor24(const char* name, Color_RGB8 value) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.SetColor24(name, value); });
}

// A registration made while there is no store is dropped; nothing here keeps it for a store that
// is registered later. The same holds for the other register functions.
void CVarRegisterInteger(const char* name, int32_t defaultValue) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.RegisterInteger(name, defaultValue); });
}

void CVarRegisterFloat(const char* name, float defaultValue) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.RegisterFloat(name, defaultValue); });
}

void CVarRegisterString(const char* name, const char* defaultValue) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.RegisterString(name, defaultValue); });
}

void CVarRegisterColor(const char* name, Color_RGBA8 defaultValue) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.RegisterColor(name, defaultValue); });
}

void CVarRegisterColor24(const char* name, Color_RGB8 defaultValue) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.RegisterColor24(name, defaultValue); });
}

void CVarClear(const char* name) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.ClearVariable(name); });
}

void CVarClearBlock(const char* name) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.ClearBlock(name); });
}

// Both names are looked up in the same strong copy, so a replacement during the call cannot split
// the copy between two stores.
void CVarCopy(const char* from, const char* to) {
    WithStore([&](Lumo::ConsoleVariable& store) { store.CopyVariable(from, to); });
}

void CVarLoad(void) {
    WithStore([](Lumo::ConsoleVariable& store) { store.Load(); });
}

// Nothing is returned, so a caller cannot tell from this call whether a store was there to save.
void CVarSave(void) {
    WithStore([](Lumo::ConsoleVariable& store) { store.Save(); });
}

} // extern "C"
