/*
 * Turns key codes and panel points into buttons by scanning the table in row order, and paints the
 * table into the panel bitmap. Input changes only the table, so a new option shows after the next
 * drawPanel.
 */
#include "panel/panel.h"

#include "panel/plot.h"

namespace karvex {

void cycleOption(ControlButton& button) {
  button.currentOption = static_cast<uint8_t>(button.currentOption + 1);
  // The test is for equality, so currentOption must start below optionCount; with 255 options, 254
  // steps to 255 and returns to 0.
  if (button.currentOption == button.optionCount) button.currentOption = 0;
}

uint16_t pressHotkey(ControlTable& table, uint16_t code) {
  for (ControlButton& button : table.rows) {
    if (button.hotkey1 == code || button.hotkey2 == code) {
      cycleOption(button);
      return button.id;
    }
  }
  return 0;
}

ControlButton* buttonAt(ControlTable& table, int32_t x, int32_t y) {
  for (ControlButton& button : table.rows) {
    if (button.left <= x && x <= button.right && button.top <= y && y <= button.bottom) {
      return &button;
    }
  }
  return nullptr;
}

void drawPanel(const ControlTable& table, uint32_t* panelBitmap) {
  // drawText leaves the background as it is, so without this clear a new option name would overlay
  // the old one.
  fillWords(panelBitmap, kPanelWidth * kPanelHeight, 0);
  const PlotContext plot{panelBitmap, kPanelWidth, kPanelInk};
  for (const ControlButton& button : table.rows) {
    frameRect(plot, button.left, button.top, button.right, button.bottom);
    drawText(button.left + 3, button.top, button.label, panelBitmap, kPanelWidth);
    if (button.optionNames != nullptr) {
      drawText(button.left + 93, button.top, button.optionNames[button.currentOption],
               panelBitmap, kPanelWidth);
    }
  }
}

void drawPressedLook(const ControlButton& button, uint32_t* panelBitmap) {
  const PlotContext plot{panelBitmap, kPanelWidth, kPanelInk};
  frameRect(plot, button.left + 2, button.top + 2, button.right - 2, button.bottom - 2);
}

}  // namespace karvex
