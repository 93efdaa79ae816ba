#pragma once

// The framework's own key, mouse-button and wheel codes, so that mappings and saved bindings do not depend on a
// window library.

#include <cstdint>

namespace Lumo {

// Keyboard event kinds that the window hands to the input side.
enum KbEventType : int32_t {
    VESSA_KB_EVENT_KEY_DOWN = 0,
    VESSA_KB_EVENT_KEY_UP = 1,
    VESSA_KB_EVENT_ALL_KEYS_UP = 2,
    VESSA_KB_EVENT_MAX = 3,
};

// The framework's key codes: PC set-1 scan codes, with 0x100 added for keys sent with the extended prefix. Codes
// kept as plain integers elsewhere may hold values this list does not name (0x11C, the keypad Enter key).
enum KbScancode : int32_t {
    VESSA_KB_UNKNOWN = 0,
    VESSA_KB_ESCAPE = 1,
    VESSA_KB_1 = 2,
    VESSA_KB_2 = 3,
    VESSA_KB_3 = 4,
    VESSA_KB_4 = 5,
    VESSA_KB_5 = 6,
    VESSA_KB_6 = 7,
    VESSA_KB_7 = 8,
    VESSA_KB_8 = 9,
    VESSA_KB_9 = 10,
    VESSA_KB_0 = 11,
    VESSA_KB_OEM_MINUS = 12,
    VESSA_KB_OEM_PLUS = 13,
    VESSA_KB_BACKSPACE = 14,
    VESSA_KB_TAB = 15,
    VESSA_KB_Q = 16,
    VESSA_KB_W = 17,
    VESSA_KB_E = 18,
    VESSA_KB_R = 19,
    VESSA_KB_T = 20,
    VESSA_KB_Y = 21,
    VESSA_KB_U = 22,
    VESSA_KB_I = 23,
    VESSA_KB_O = 24,
    VESSA_KB_P = 25,
    VESSA_KB_OEM_4 = 26,
    VESSA_KB_OEM_6 = 27,
    VESSA_KB_ENTER = 28,
    VESSA_KB_CONTROL = 29,
    VESSA_KB_A = 30,
    VESSA_KB_S = 31,
    VESSA_KB_D = 32,
    VESSA_KB_F = 33,
    VESSA_KB_G = 34,
    VESSA_KB_H = 35,
    VESSA_KB_J = 36,
    VESSA_KB_K = 37,
    VESSA_KB_L = 38,
    VESSA_KB_OEM_1 = 39,
    VESSA_KB_OEM_7 = 40,
    VESSA_KB_OEM_3 = 41,
    VESSA_KB_SHIFT = 42,
    VESSA_KB_OEM_5 = 43,
    VESSA_KB_Z = 44,
    VESSA_KB_X = 45,
    VESSA_KB_C = 46,
    VESSA_KB_V = 47,
    VESSA_KB_B = 48,
    VESSA_KB_N = 49,
    VESSA_KB_M = 50,
    VESSA_KB_OEM_COMMA = 51,
    VESSA_KB_OEM_PERIOD = 52,
    VESSA_KB_OEM_2 = 53,
    VESSA_KB_RSHIFT = 54,
    VESSA_KB_MULTIPLY = 55,
    VESSA_KB_ALT = 56,
    VESSA_KB_SPACE = 57,
    VESSA_KB_CAPSLOCK = 58,
    VESSA_KB_F1 = 59,
    VESSA_KB_F2 = 60,
    VESSA_KB_F3 = 61,
    VESSA_KB_F4 = 62,
    VESSA_KB_F5 = 63,
    VESSA_KB_F6 = 64,
    VESSA_KB_F7 = 65,
    VESSA_KB_F8 = 66,
    VESSA_KB_F9 = 67,
    VESSA_KB_F10 = 68,
    VESSA_KB_PAUSE = 69,
    VESSA_KB_SCROLL = 70,
    VESSA_KB_NUMPAD7 = 71,
    VESSA_KB_NUMPAD8 = 72,
    VESSA_KB_NUMPAD9 = 73,
    VESSA_KB_SUBTRACT = 74,
    VESSA_KB_NUMPAD4 = 75,
    VESSA_KB_NUMPAD5 = 76,
    VESSA_KB_NUMPAD6 = 77,
    VESSA_KB_ADD = 78,
    VESSA_KB_NUMPAD1 = 79,
    VESSA_KB_NUMPAD2 = 80,
    VESSA_KB_NUMPAD3 = 81,
    VESSA_KB_NUMPAD0 = 82,
    VESSA_KB_NUMPAD_DEL = 83,
    VESSA_KB_PRINTSCREEN = 84,
    VESSA_KB_F11 = 87,
    VESSA_KB_F12 = 88,
    VESSA_KB_F13 = 124,
    VESSA_KB_F14 = 125,
    VESSA_KB_F15 = 126,
    VESSA_KB_F16 = 127,
    VESSA_KB_F17 = 128,
    VESSA_KB_F18 = 129,
    VESSA_KB_F19 = 130,
    VESSA_KB_F20 = 131,
    VESSA_KB_F21 = 132,
    VESSA_KB_F22 = 133,
    VESSA_KB_F23 = 134,
    VESSA_KB_F24 = 135,
    VESSA_KB_ARROWKEY_UP = 0x148,
    VESSA_KB_ARROWKEY_LEFT = 0x14B,
    VESSA_KB_ARROWKEY_RIGHT = 0x14D,
    VESSA_KB_ARROWKEY_DOWN = 0x150,
    VESSA_KB_MAX = 337,
};

enum MouseBtn : int32_t {
    VESSA_MOUSE_BTN_LEFT = 0,
    VESSA_MOUSE_BTN_MIDDLE = 1,
    VESSA_MOUSE_BTN_RIGHT = 2,
    VESSA_MOUSE_BTN_BACKWARD = 3,
    VESSA_MOUSE_BTN_FORWARD = 4,
    VESSA_MOUSE_BTN_COUNT = 5,
    VESSA_MOUSE_BTN_UNKNOWN = 6,
};

enum WheelDirection : int32_t {
    VESSA_WHEEL_NONE = 0,
    VESSA_WHEEL_LEFT = 1,
    VESSA_WHEEL_RIGHT = 2,
    VESSA_WHEEL_UP = 3,
    VESSA_WHEEL_DOWN = 4,
    VESSA_WHEEL_UNKNOWN = 5,
};

// Display names of the inputs, indexed by the enumerations above. One copy for the whole program.
inline constexpr const char* mouseBtnNames[7] = {
    "MouseLeft", "MouseMiddle", "MouseRight", "MouseBackward", "MouseForward", "MOUSE_BTN_COUNT", "MOUSE_BTN_UNKNOWN",
};

inline constexpr const char* wheelDirectionNames[6] = {
    "VESSA_WHEEL_NONE", "WheelLeft", "WheelRight", "WheelUp", "WheelDown", "VESSA_WHEEL_UNKNOWN",
};

} // namespace Lumo
