// The default control table: each button's label, options, default option and hot keys.

#include "panel/control_table.h"

#include <cstring>

#include "panel/virtual_keys.h"

namespace karvex {
namespace {

// Each name fills its 5-byte cell with four characters, padded with spaces, and the 0 byte at
// which drawText stops. The position in a list is the option number, so reordering a list changes
// what currentOption means.
constexpr char kRotaryNames[][5] = {"y   ", "x   ", "z   ", "cust"};
// "on" is option 0, so the rows that start switched off have default option 1.
constexpr char kOnOffNames[][5] = {"on  ", "off "};
constexpr char kMappingNames[][5] = {"p.xy", "p.xz", "p.yz", "sph."};
constexpr char kBumpNames[][5] = {"rand", "tex "};
constexpr char kTextureNames[][5] = {"str.", "xor ", "none"};
constexpr char kRunStopNames[][5] = {"stop", "run "};
constexpr char kObjectNames[][5] = {"file", "hrt ", "tetr", "r.s.", "pipe", "r.sp"};
constexpr char kEditNames[][5] = {"off ", "vert", "face", "edge"};
constexpr char kColourNames[][5] = {"whit", "blck"};
// Rows with different counts share this list: "set ap tol" has 3 options and never reaches the
// fourth name.
constexpr char kDigitNames[][5] = {"1   ", "2   ", "3   ", "4   "};
constexpr char kBezierNames[][5] = {"off ", "pot ", "cup ", "spoo"};
constexpr char kWholeNames[][5] = {"whol", "posi"};
constexpr char kSpeedNames[][5] = {"idle", "full"};
constexpr char kLongPipeNames[][5] = {"off ", "edit", "calc"};
constexpr char kSegmentNames[][5] = {" 2  ", " 4  ", " 8  ", " 11 "};
constexpr char kCurveNames[][5] = {"Bezr", "Bspl"};

// The part of a button that can't be computed from its row number. defaultOption must be below
// optionCount, and a non-null optionNames needs at least optionCount entries, because drawPanel
// indexes it with currentOption unchecked.
struct RowSpec {
  const char* label;
  uint8_t optionCount;
  uint8_t defaultOption;
  const char (*optionNames)[5];
  uint16_t hotkey1, hotkey2;
};

// In table order: column 1 rows 0..11, column 2 rows 0..11, column 3 rows 0..7.
constexpr RowSpec kRows[kButtonCount] = {
    {"rotary    ", 4, 0, kRotaryNames, kKeyF12, 0},
    {"mot. blur ", 2, 1, kOnOffNames, kKeyF1, 0},
    {"zoom in   ", 2, 0, nullptr, kKeyF3, kKeyKeypadAdd},
    {"zoom out  ", 2, 0, nullptr, kKeyF4, kKeyKeypadSubtract},
    {"tex. mapp.", 4, 0, kMappingNames, kKeyF5, 0},
    {"ran. light", 2, 0, nullptr, kKeyTab, 0},
    {"dr. model ", 21, 20, nullptr, kKeySpace, 0},
    {"bumps     ", 2, 0, kBumpNames, kKeyF6, 0},
    {"texture   ", 3, 0, kTextureNames, kKeyF7, 0},
    {"save obj. ", 2, 0, nullptr, kKeyF8, 0},
    {"run / stop", 2, 1, kRunStopNames, kKeyF11, 0},
    {"cur.segm. ", 2, 0, nullptr, kKeyF9, 0},
    {"do displ. ", 2, 0, nullptr, 'D', 0},
    {"do triang.", 2, 0, nullptr, 'T', 0},
    {"cur object", 6, 0, kObjectNames, kKeyF2, 0},
    {"rand. shd.", 255, 0, nullptr, 'U', 0},
    {"edit mesh.", 4, 0, kEditNames, 'V', 0},
    {"set t.area", 2, 1, kOnOffNames, 'W', 0},
    {"set t. col", 2, 0, kColourNames, 'C', 0},
    {"dsp factor", 4, 0, kDigitNames, 'F', 0},
    {"bezier sr.", 4, 0, kBezierNames, 'B', 0},
    {"set ap tol", 3, 1, kDigitNames, 'A', 0},
    {"b. derives", 2, 1, kOnOffNames, 'E', 0},
    {"t&d wh|pos", 2, 0, kWholeNames, 'F', 0},
    {"speed     ", 2, 0, kSpeedNames, 'S', 0},
    {"rm unu ver", 2, 0, nullptr, 'H', 0},
    {"Long pipe ", 3, 0, kLongPipeNames, 'P', 0},
    {"Lp segs cn", 4, 2, kSegmentNames, 'I', 0},
    {"Lp Bez/Bsp", 2, 0, kCurveNames, 'I', 0},
    {"Lp quality", 4, 0, kDigitNames, 'I', 0},
    {"NextM edit", 2, 1, kOnOffNames, kKeyF10, 'H'},
    {"Rm red ver", 255, 0, nullptr, 'I', 0},
};

}  // namespace

ControlTable defaultControlTable() {
  ControlTable table{};
  constexpr int kColumnLeft[3] = {2, 130, 258};
  constexpr int kColumnRight[3] = {85, 212, 340};
  for (int row = 0; row < kButtonCount; ++row) {
    const int column = row < 12 ? 0 : (row < 24 ? 1 : 2);
    // Place within the column: row 13 gives column 1 and k = 1, so its button spans x 130..212 and
    // y 22..40.
    const int k = row - 12 * column;
    const RowSpec& spec = kRows[row];
    ControlButton& b = table.rows[row];
    b.state = 0;
    b.left = static_cast<uint16_t>(kColumnLeft[column]);
    b.right = static_cast<uint16_t>(kColumnRight[column]);
    // Rows are 20 pixels apart but end 18 below their top, which leaves one free pixel row between
    // neighbours, so no point belongs to two buttons.
    b.top = static_cast<uint16_t>(2 + 20 * k);
    b.bottom = static_cast<uint16_t>(20 + 20 * k);
    // Copies ten characters and the terminating 0, so every label in kRows must be padded to
    // exactly ten.
    std::memcpy(b.label, spec.label, 11);
    b.optionCount = spec.optionCount;
    b.currentOption = spec.defaultOption;
    b.optionNames = spec.optionNames;
    // ControlTable::button looks up rows[id - 1], so kRows must stay in the order of ButtonId.
    // Starting at 1 leaves 0 free as pressHotkey's "no match" result.
    b.id = static_cast<uint16_t>(row + 1);
    b.hotkey1 = spec.hotkey1;
    b.hotkey2 = spec.hotkey2;
  }
  return table;
}

}  // namespace karvex
