#include "shell/platform/sdl/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace karvex {
namespace {

// The dialog's glob for a filter pattern: letters match either case ("*.3ds" also shows
// "TEAPOT.3DS", as it would on a system whose file names ignore case), and "*.*" means
// every file, dot or not.
std::string dialogPattern(const char* pattern) {
  const std::string text = pattern;
  if (text == "*.*") return "*";
  std::string glob;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

// Lets GTK finish what the closed dialog left (unmapping it, pending redraws).
void drainGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Starts GTK on first use; false when it cannot (no display for it).
bool startGtk(GtkDialogState& state) {
  if (state.initialised) return true;
  if (state.unavailable) return false;
  // GTK must not switch the process to the user's locale: number parsing and printing of
  // the readers and writers rely on the "C" locale.
  gtk_disable_setlocale();
  // Without a session bus the dialog's settings cannot be stored, and every attempt would
  // print a warning: keep them in memory then.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "karvex: GTK cannot start; its dialogs are not available\n");
    state.unavailable = true;
    return false;
  }
  state.initialised = true;
  return true;
}

}  // namespace

bool runGtkOpenDialog(GtkDialogState& state, const char* title, const FileFilter* filters,
                      int filterCount, std::string& nameBuffer) {
  if (!startGtk(state)) return false;

  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (int k = 0; k < filterCount; ++k) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filters[k].name);
    // A pattern may list several globs, separated by ";".
    const std::string patterns = filters[k].pattern;
    for (size_t start = 0; start <= patterns.size();) {
      const size_t end = std::min(patterns.find(';', start), patterns.size());
      const std::string one = patterns.substr(start, end - start);
      if (!one.empty()) gtk_file_filter_add_pattern(filter, dialogPattern(one.c_str()).c_str());
      start = end + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser owns it now
    if (k == 0) gtk_file_chooser_set_filter(chooser, filter);
  }
  // The dialog opens where it was left: on the last chosen file, or in its folder when the
  // file has gone; the first time in the current directory.
  if (!nameBuffer.empty() && g_file_test(nameBuffer.c_str(), G_FILE_TEST_IS_REGULAR)) {
    gtk_file_chooser_set_filename(chooser, nameBuffer.c_str());
  } else {
    gchar* folder = nameBuffer.empty() ? g_get_current_dir() : g_path_get_dirname(nameBuffer.c_str());
    if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
  }

  // Runs GTK's loop until the dialog answers.
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
  bool chosen = false;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(chooser);
    if (path != nullptr) {
      nameBuffer = path;
      chosen = true;
      g_free(path);
    }
  }
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
  drainGtkEvents();
  return chosen;
}

bool runGtkMessageBox(GtkDialogState& state, const char* title, const char* text) {
  if (!startGtk(state)) return false;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  drainGtkEvents();
  return true;
}

bool runGtkQuestionBox(GtkDialogState& state, const char* title, const char* text,
                       const char* yesLabel, const char* noLabel, bool& yes) {
  if (!startGtk(state)) return false;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", text);
  // Each label's first letter is its mnemonic: Alt with it presses the button.
  const std::string noText = std::string("_") + noLabel;
  const std::string yesText = std::string("_") + yesLabel;
  gtk_dialog_add_buttons(GTK_DIALOG(box), noText.c_str(), GTK_RESPONSE_CANCEL, yesText.c_str(),
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(box), title);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(box);
  drainGtkEvents();
  return true;
}

}  // namespace karvex
