#pragma once
// The headless backend's script: one action a line, '#' starts a comment, blank lines are
// ignored.
//   key NAME [COUNT]   key-down message(s): F1..F12, Space, Tab, Escape, KP_Add,
//                      KP_Subtract, A..Z, 0..9, or a code such as 0x16
//   click X Y          left press then left release at client (X, Y): two messages
//   ldown X Y | lup X Y | rdown X Y | rup X Y | move X Y     one message each
//   open PATH | open cancel    answer of the open-file dialog the previous action opens
//   wait N             N main-loop passes without a message
//   shot PNG | view PNG        write the client area / the view area as PNG now
//   quit               the quit message
// PATH and PNG are the rest of the line (spaces allowed); a comment after them must be
// separated by white space.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karvex {

enum class ScriptActionKind : uint8_t {
  Key, Click, LeftDown, LeftUp, RightDown, RightUp, Move, Open, OpenCancel, Wait, Shot,
  View, Quit,
};

struct ScriptAction {
  ScriptActionKind kind = ScriptActionKind::Quit;
  int line = 0;            // 1-based line of the script
  uint16_t key = 0;        // Key: virtual-key code
  int count = 1;           // Key: messages; Wait: passes
  int16_t x = 0, y = 0;    // mouse actions: client position
  std::string path;        // Open, Shot, View
};

struct HeadlessScript {
  std::string name;  // shown in messages ("--frames" for the built-in one)
  std::vector<ScriptAction> actions;
};

// Virtual-key code of a key name of the script, or -1 when the name is unknown. F10 gives
// 0x16, as the window backend does.
int scriptKeyCode(std::string_view name);

// Parses the whole text; on the first bad line returns false with error
// "NAME:LINE: what is wrong".
bool parseHeadlessScript(std::string_view text, const std::string& name, HeadlessScript& script,
                         std::string& error);

// Reads and parses the file at path.
bool loadHeadlessScript(const std::string& path, HeadlessScript& script, std::string& error);

// The script of --frames N: N main-loop passes in all, the N-th taking the quit message
// (one pass for N below 1).
HeadlessScript framesScript(int frames);

}  // namespace karvex
