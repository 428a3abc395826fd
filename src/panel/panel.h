#pragma once
// The control panel: cycling and activating buttons, hotkeys, and drawing the 400 x 250
// panel bitmap from the control table.

#include <cstdint>

#include "panel/control_table.h"

namespace karvex {

constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 250;
constexpr uint32_t kPanelInk = 0x0000FF00;  // button outlines: pure green

// currentOption + 1, back to 0 after the last option.
void cycleOption(ControlButton& button);

// The first row whose hotkey1 or hotkey2 equals code is cycled and its id returned; 0 when
// no row matches. The caller clears and redraws the panel after an activation.
uint16_t pressHotkey(ControlTable& table, uint16_t code);

// The first row whose rectangle (right and bottom inclusive) contains the panel point, or
// null.
ControlButton* buttonAt(ControlTable& table, int32_t x, int32_t y);

// Clears the panel to black and draws every button's outline, label and option name.
void drawPanel(const ControlTable& table, uint32_t* panelBitmap);

// The inner outline a pressed button shows until the next drawPanel.
void drawPressedLook(const ControlButton& button, uint32_t* panelBitmap);

}  // namespace karvex
