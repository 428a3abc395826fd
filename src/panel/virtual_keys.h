#pragma once
// The virtual-key codes of the keys the program reacts to: the values of WindowMessage::key
// and of the buttons' hot keys, the one definition every backend and the panel use.

#include <cstdint>

namespace karvex {

// Letters and digits need no names: their codes are the upper-case characters ('M', '0').
constexpr uint16_t kKeyTab = 0x09;
constexpr uint16_t kKeyEscape = 0x1B;
constexpr uint16_t kKeySpace = 0x20;
constexpr uint16_t kKeyKeypadAdd = 0x6B;
constexpr uint16_t kKeyKeypadSubtract = 0x6D;

// F1 .. F12 are 0x70 .. 0x7B, but F10 never arrives as 0x79: it is the menu key of the
// window systems, and the window backend sends it as code 0x16 instead, the one code that
// reaches "NextM edit" from the keyboard.
constexpr uint16_t kKeyF1 = 0x70, kKeyF2 = 0x71, kKeyF3 = 0x72, kKeyF4 = 0x73, kKeyF5 = 0x74,
                   kKeyF6 = 0x75, kKeyF7 = 0x76, kKeyF8 = 0x77, kKeyF9 = 0x78, kKeyF11 = 0x7A,
                   kKeyF12 = 0x7B;
constexpr uint16_t kKeyF10 = 0x16;

// The code of function key F<number>, number 1 to 12.
constexpr uint16_t functionKey(int number) {
  return number == 10 ? kKeyF10 : static_cast<uint16_t>(kKeyF1 + number - 1);
}

}  // namespace karvex
