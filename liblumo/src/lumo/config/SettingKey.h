#pragma once

// Typed keys that declare a setting's name and default once, so that every reader agrees on both.

namespace Lumo {

// A console variable's name and the value a read gives while it is unset (or holds another type), declared once,
// beside each other, in the key header of the lowest library that reads the variable. The type of the default is
// the type of the variable: ConsoleVariable::Get and Set (and CVarGet and CVarSet of the bridge) take the key, so
// no caller can read it as another type or with another default by mistake. Names and defaults are what users'
// files hold: never change them.
template <typename T> struct CVarKey {
    const char* Name;
    T Default;
};

// The same for a dotted key of the configuration file ("Window.Backend.Id"); see Config::Get and Set.
template <typename T> struct ConfigKey {
    const char* Name;
    T Default;
};

} // namespace Lumo
