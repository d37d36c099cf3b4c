// Key settings as text: the names a player may write for a key, and how a setting's text reads.
// Free of Windows, so that the plugin and the folder checker read a key setting the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Key codes the plugin can watch: 0 to 254. A setting of 255 or more names no key and never fires.
inline constexpr std::uint32_t keyCodeLimit = 255;

// How a key setting's value reads. The text is the value as the INI functions return it, with
// the blanks around it and a pair of enclosing quotes already removed.
enum class KeyTextKind {
    Empty,   // no value: the setting's default, silently
    Number,  // starts, after blanks, with a digit or a sign: its INI integer, unchanged
    Name,    // one of the key names, in any case
    Unknown, // anything else: not a key
};

struct KeyText {
    KeyTextKind kind;
    std::uint32_t code; // the virtual-key code of a Name; 0 for every other kind
};

KeyText classifyKeyText(std::string_view text);

// The virtual-key code of a key name, compared without regard to case; 0 when `name` is none of
// F1 to F24, A to Z, NumPad0 to NumPad9, Insert, Delete, Home, End, PageUp, PageDown, Pause,
// ScrollLock, Space, Tab, Enter, Escape, Backspace, Left, Up, Right and Down.
std::uint32_t keyCodeOfName(std::string_view name);

// The name of a virtual-key code as keyCodeOfName spells it ("F10", "PageUp"); null for a code
// that has no name.
const char* keyNameOfCode(std::uint32_t code);

// A key as a message names it: its name when it has one, else "key 187".
std::string keyDisplayName(std::uint32_t code);

// A value text read as an integer the way the Windows INI function for integers reads it: at most
// its first 29 characters; blanks and control characters skipped, then one optional sign, then
// "0x", "0o" or "0b" (lower case) choosing base 16, 8 or 2, else base 10; digits up to the first
// that is not one, the total wrapping modulo 2^32. An empty text gives `fallback`.
std::uint32_t iniIntegerOf(std::string_view text, std::uint32_t fallback);

// Whether the number a value text begins with, as iniIntegerOf reads it but with every digit
// written, fits in 32 bits: a larger one ("4294967417", a row of 300 nines) only wraps there.
bool iniNumberFits(std::string_view text);
