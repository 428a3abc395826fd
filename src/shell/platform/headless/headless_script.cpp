// The headless script reader: one action a line, with messages that name the bad line.

#include "shell/platform/headless/headless_script.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "panel/virtual_keys.h"

namespace karvex {
namespace {

constexpr int kMaxKeyCount = 1000000;
constexpr int kMaxWaitPasses = 1 << 30;
// An error message shows at most this many bytes of the text it complains about.
constexpr size_t kMaxQuotedBytes = 60;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Bad text of the script as a message shows it: in single quotes, at most its first
// kMaxQuotedBytes bytes (then "..." after the closing quote), every byte outside printable
// ASCII as \xNN and the backslash doubled, so that neither a huge line nor control bytes
// reach the terminal.
std::string quoted(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string result = "'";
  for (const char c : text.substr(0, kMaxQuotedBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      result += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    } else {
      result += c;
    }
  }
  result += '\'';
  if (text.size() > kMaxQuotedBytes) result += "...";
  return result;
}

// The line without its comment: '#' at the start of a word begins one.
std::string_view stripComment(std::string_view line) {
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '#' && (k == 0 || isBlank(line[k - 1]))) return line.substr(0, k);
  }
  return line;
}

// Splits off the first word of text (text keeps the rest).
std::string_view takeWord(std::string_view& text) {
  text = trim(text);
  size_t end = 0;
  while (end < text.size() && !isBlank(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text = trim(text.substr(end));
  return word;
}

// A decimal integer, optionally negative, in [low, high].
bool parseInteger(std::string_view text, int low, int high, int& value) {
  if (text.empty()) return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Parses one non-empty line (comment already removed) into action; false with the reason.
bool parseAction(std::string_view text, ScriptAction& action, std::string& reason) {
  const std::string_view verb = takeWord(text);

  if (verb == "key") {
    const std::string_view name = takeWord(text);
    if (name.empty()) {
      reason = "key wants a key name";
      return false;
    }
    const int code = scriptKeyCode(name);
    if (code < 0) {
      reason = "unknown key " + quoted(name);
      return false;
    }
    action.kind = ScriptActionKind::Key;
    action.key = static_cast<uint16_t>(code);
    const std::string_view count = takeWord(text);
    if (!count.empty() && !parseInteger(count, 1, kMaxKeyCount, action.count)) {
      reason = "key count must be a number from 1 to " + std::to_string(kMaxKeyCount) +
               ", not " + quoted(count);
      return false;
    }
  } else if (verb == "click" || verb == "ldown" || verb == "lup" || verb == "rdown" ||
             verb == "rup" || verb == "move") {
    action.kind = verb == "click"   ? ScriptActionKind::Click
                  : verb == "ldown" ? ScriptActionKind::LeftDown
                  : verb == "lup"   ? ScriptActionKind::LeftUp
                  : verb == "rdown" ? ScriptActionKind::RightDown
                  : verb == "rup"   ? ScriptActionKind::RightUp
                                    : ScriptActionKind::Move;
    const std::string_view xText = takeWord(text);
    const std::string_view yText = takeWord(text);
    int x = 0, y = 0;
    if (yText.empty()) {
      reason = std::string(verb) + " wants X Y";
      return false;
    }
    if (!parseInteger(xText, -32768, 32767, x) || !parseInteger(yText, -32768, 32767, y)) {
      reason = "coordinates must be integers from -32768 to 32767";
      return false;
    }
    action.x = static_cast<int16_t>(x);
    action.y = static_cast<int16_t>(y);
  } else if (verb == "open" || verb == "shot" || verb == "view") {
    // The rest of the line is the file name, so it may hold spaces.
    if (text.empty()) {
      reason = std::string(verb) +
               (verb == "open" ? " wants a path or 'cancel'" : " wants a PNG file name");
      return false;
    }
    // No file name holds a NUL byte; the system would take only the part before it.
    if (text.find('\0') != std::string_view::npos) {
      reason = "the file name " + quoted(text) + " holds a NUL byte";
      return false;
    }
    action.path = text;
    action.kind = verb == "shot"   ? ScriptActionKind::Shot
                  : verb == "view" ? ScriptActionKind::View
                  : text == "cancel" ? ScriptActionKind::OpenCancel
                                     : ScriptActionKind::Open;
    return true;
  } else if (verb == "wait") {
    const std::string_view passes = takeWord(text);
    action.kind = ScriptActionKind::Wait;
    if (!parseInteger(passes, 0, kMaxWaitPasses, action.count)) {
      reason = "wait wants a number of frames, not " + quoted(passes);
      return false;
    }
  } else if (verb == "quit") {
    action.kind = ScriptActionKind::Quit;
  } else {
    reason = "unknown action " + quoted(verb);
    return false;
  }

  if (!text.empty()) {
    reason = "unexpected " + quoted(text) + " after " + std::string(verb);
    return false;
  }
  return true;
}

}  // namespace

int scriptKeyCode(std::string_view name) {
  if (name.size() == 1) {
    const char c = name.front();
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return -1;
  }
  if (name == "Space") return kKeySpace;
  if (name == "Tab") return kKeyTab;
  if (name == "Escape") return kKeyEscape;
  if (name == "KP_Add") return kKeyKeypadAdd;
  if (name == "KP_Subtract") return kKeyKeypadSubtract;
  if (name.size() >= 2 && name.size() <= 3 && name.front() == 'F') {
    int number = 0;
    if (name[1] != '0' && parseInteger(name.substr(1), 1, 12, number)) return functionKey(number);
    return -1;
  }
  if (name.size() > 2 && name.size() <= 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    int code = 0;
    const char* first = name.data() + 2;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, code, 16);
    if (error == std::errc() && end == last && code >= 1 && code <= 0xFF) return code;
  }
  return -1;
}

bool parseHeadlessScript(std::string_view text, const std::string& name, HeadlessScript& script,
                         std::string& error) {
  HeadlessScript parsed;
  parsed.name = name;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++lineNumber;

    const std::string_view content = trim(stripComment(line));
    if (content.empty()) continue;
    ScriptAction action;
    action.line = lineNumber;
    std::string reason;
    if (!parseAction(content, action, reason)) {
      error = name + ":" + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    parsed.actions.push_back(std::move(action));
  }
  script = std::move(parsed);
  return true;
}

bool loadHeadlessScript(const std::string& path, HeadlessScript& script, std::string& error) {
  std::error_code code;
  std::ifstream file;
  if (std::filesystem::is_regular_file(path, code)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    error = "cannot read the script '" + path + "'";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "cannot read the script '" + path + "'";
    return false;
  }
  return parseHeadlessScript(text, path, script, error);
}

HeadlessScript framesScript(int frames) {
  HeadlessScript script;
  script.name = "--frames";
  // A pass takes its message after its frame, so frames - 1 passes without one and then
  // the quit message, as Escape posts it: the last frame is the one that takes the quit.
  ScriptAction wait;
  wait.kind = ScriptActionKind::Wait;
  wait.count = frames > 1 ? frames - 1 : 0;
  script.actions.push_back(wait);
  ScriptAction quit;
  quit.kind = ScriptActionKind::Quit;
  script.actions.push_back(quit);
  return script;
}

}  // namespace karvex
