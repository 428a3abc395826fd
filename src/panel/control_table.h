#pragma once
// The 32 buttons that hold every setting and command of the program. A setting is a
// button's currentOption; a command runs once per activation.

#include <cstdint>

namespace karvex {

struct ControlButton {
  uint16_t state;  // 0 idle, 1 armed by a mouse press
  uint16_t left, top, right, bottom;  // panel pixels; right and bottom are inside
  char label[11];
  uint8_t optionCount;
  uint8_t currentOption;
  const char (*optionNames)[5];  // optionCount cells of 4 characters and a 0 byte, or null
  uint16_t id;                   // 1..32, row number + 1
  uint16_t hotkey1, hotkey2;     // virtual-key codes, 0 = none
};

constexpr int kButtonCount = 32;

// Button ids (row + 1), named after their labels.
enum ButtonId : uint16_t {
  kRotary = 1, kMotionBlur, kZoomIn, kZoomOut, kTexMapping, kRandomLight, kDrawModel,
  kBumps, kTexture, kSaveObject, kRunStop, kCurrentSegment, kDoDisplace, kDoTriangulate,
  kCurrentObject, kRandomShadow, kEditMesh, kSetTriangulationArea, kSetTextureColour,
  kDisplaceFactor, kBezierSurface, kSetWeldTolerance, kBezierDerives, kWholeOrPositive,
  kSpeed, kRemoveUnused, kLongPipe, kPipeSegments, kPipeCurveType, kPipeQuality,
  kNextMergeEdit, kRemoveRedundant,
};

struct ControlTable {
  ControlButton rows[kButtonCount];

  ControlButton& button(ButtonId id) { return rows[id - 1]; }
  const ControlButton& button(ButtonId id) const { return rows[id - 1]; }
  uint8_t option(ButtonId id) const { return rows[id - 1].currentOption; }
};

// The table with every default option and idle state.
ControlTable defaultControlTable();

// Options of the settings other subsystems read, by their option index.
namespace option {
constexpr uint8_t kRotaryY = 0, kRotaryX = 1, kRotaryZ = 2, kRotaryCustom = 3;
constexpr uint8_t kOn = 0, kOff = 1;           // the shared on/off list
constexpr uint8_t kStop = 0, kRun = 1;          // "run / stop"
constexpr uint8_t kEditOff = 0;                 // "edit mesh."
constexpr uint8_t kLongPipeOff = 0, kLongPipeEdit = 1, kLongPipeCalc = 2;
constexpr uint8_t kPipeBezier = 0, kPipeBspline = 1;  // "Lp Bez/Bsp"
constexpr uint8_t kBezierOff = 0;
constexpr uint8_t kObjectFile = 0, kObjectHeart = 1, kObjectTetrahedron = 2,
                  kObjectRevolution = 3, kObjectPipe = 4, kObjectRevolutionPipe = 5;
constexpr uint8_t kSpeedIdle = 0, kSpeedFull = 1;
constexpr uint8_t kWholeMesh = 0, kPositiveOnly = 1;  // "t&d wh|pos"
}  // namespace option

}  // namespace karvex
