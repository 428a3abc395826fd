#pragma once
// The dialogs of the window backend, on GTK 3: the open-file dialog (the native file
// chooser) and the message box.

#include <string>

#include "shell/platform/platform.h"

namespace karvex {

// What the dialogs keep between calls.
struct GtkDialogState {
  bool initialised = false;  // gtk_init_check has succeeded
  bool unavailable = false;  // gtk_init_check has failed: every dialog is cancelled
};

// Runs the modal dialog with the filters (the first one selected). nameBuffer holds the
// file the dialog showed last time, if any; returns true with the chosen path in it,
// false when cancelled or when GTK cannot start.
bool runGtkOpenDialog(GtkDialogState& state, const char* title, const FileFilter* filters,
                      int filterCount, std::string& nameBuffer);

// A modal message box with an OK button; false when GTK cannot start (nothing was shown).
bool runGtkMessageBox(GtkDialogState& state, const char* title, const char* text);

// A modal question with two buttons, yesLabel and noLabel (the default, also what closing
// the box gives); yes is set to whether yesLabel was chosen. False when GTK cannot start
// (nothing was shown).
bool runGtkQuestionBox(GtkDialogState& state, const char* title, const char* text,
                       const char* yesLabel, const char* noLabel, bool& yes);

}  // namespace karvex
