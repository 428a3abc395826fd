#pragma once
// Startup, the main loop, the window procedure and the commands, each on the program's
// records and the platform seam.

#include <optional>
#include <string>

#include "fileio/load_failure.h"
#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "shell/program.h"

namespace karvex {

constexpr int kExitOk = 0;
constexpr int kExitBadObject = 1;

constexpr const char* kBadObjectMessage = "Not an 3d object file or read error.";
constexpr const char* kBadRawTextureMessage = "Not an RAW 512X512 file or read error.";
constexpr const char* kOutOfMemoryMessage = "Karvex ran out of memory and has to end.";

// The filters of the object dialog, at startup and for keys "N" and "M".
inline constexpr FileFilter kObjectFilters[] = {
    {"meshes", "*.3ds;*.asc;*.obj;*.ply;*.stl;*.gltf;*.glb"},
    {"3ds objects (*.3ds)", "*.3ds"},
    {"asc objects (*.asc)", "*.asc"},
    {"All files (*.*)", "*.*"},
};

// Sizes, surfaces, window, maps, the startup object and the panel. Returns -1 when the
// main loop may start, otherwise the exit status (the window is gone by then).
int startProgram(Program& program, Platform& platform, const ProgramOptions& options);

// One pass of the main loop: render, advance, show, caption, pause, at most one message.
// Returns false when the quit message arrived (exitCode receives its code).
bool runLoopPass(Program& program, Platform& platform, int& exitCode);

// Handles one window message, then runs the command of the button it activated.
void windowProcedure(Program& program, Platform& platform, const WindowMessage& message);

// Runs the command of shell.activatedId (if any) and sets it back to 0.
void dispatchCommand(Program& program, Platform& platform);

// The render-mode name in the caption strip at (10, 10): white panel-font text on black.
void showModeCaption(const Program& program, Platform& platform);

constexpr int kObjectFilterCount = 4;

// Reads the object file at path into image, its kind from its first bytes and its name. An
// imported kind (OBJ, PLY, STL, glTF) is read and, when it has more than 65,534 vertices or
// faces, simplified to fit if the user agrees (the question box, or --fit without asking),
// then kept in the image. False with *failure saying why when the file is refused.
bool readObjectFile(ShellState& shell, Platform& platform, const std::string& path,
                    ObjectFileImage& image, LoadFailure& failure);

enum class LoadMode { Replace, Merge };
// Keys "N" and "M": dialog, read, then the new object replaces the mesh (mergedCount 0) or
// is merged into it (mergeMesh), refreshed either way, and becomes the kept object file.
// False when the dialog was cancelled or the file refused: then nothing has changed.
bool loadObjectFile(Program& program, Platform& platform, LoadMode mode);
// Key "X": a 512 x 512 raw image becomes the texture. Only its first 786,432 bytes are read.
void loadRawTexture(Program& program, Platform& platform);

// One line on standard error for a file that could not be loaded:
// "karvex: cannot load WHAT 'PATH': REASON" (control bytes of the path escaped).
void reportLoadFailure(const char* what, const std::string& path, const LoadFailure& failure);

// The object of the current "cur object" option; mergedCount becomes 0. The zoom follows
// a generated object built this way: times 0.2 after "pipe", times 5 after "r.sp".
void buildCurrentObject(Program& program);

// Rebuilds the current generated object after the curve editor changed it (a drag, a new
// current segment); the zoom stays. Does nothing unless a generated object is current.
void rebuildGeneratedObject(Program& program);

// Shows the editor bitmap at its place, the lower right of the window.
void showEditor(const Program& program, Platform& platform);

// The merged-object handles of the curve editor as its handle view draws them.
NextModelView nextModelView(const MergePlacement& merge);

}  // namespace karvex
