#pragma once

#include <string>

namespace mirvo {

// The keys the game answers to. The window turns its key events into these; everything else is `Other`.
enum class Key {
    Other,
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    // clang-format on
    Space,
    Enter,
    Escape,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Alt,  // the hint key: held, the buttons show their keys
};

// One key going down or up. `repeat` marks the presses a held key repeats.
struct KeyEvent {
    Key key = Key::Other;
    bool down = true;
    bool repeat = false;
};

// How a key is written on its hint and in the help text ("P", "Space", "Esc", "Enter").
inline std::string KeyLabel(Key key) {
    if (key >= Key::A && key <= Key::Z)
        return std::string(1, static_cast<char>('A' + (static_cast<int>(key) - static_cast<int>(Key::A))));
    if (key >= Key::Num0 && key <= Key::Num9)
        return std::string(1, static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(Key::Num0))));
    switch (key) {
        case Key::Space:
            return "Space";
        case Key::Enter:
            return "Enter";
        case Key::Escape:
            return "Esc";
        case Key::Tab:
            return "Tab";
        case Key::Left:
            return "\xE2\x86\x90";  // ←
        case Key::Right:
            return "\xE2\x86\x92";  // →
        case Key::Up:
            return "\xE2\x86\x91";
        case Key::Down:
            return "\xE2\x86\x93";
        case Key::Alt:
            return "Alt";
        default:
            return "";
    }
}

}  // namespace mirvo
