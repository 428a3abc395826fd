#pragma once
// Bounded token and number scanning for the text formats (OBJ, ASCII PLY, ASCII STL): every
// routine stops at the end it is given and never reads past it.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvex {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool isSpace(char c) { return isBlank(c) || c == '\n'; }

// A cursor over [at, end).
struct TextCursor {
  const char* at;
  const char* end;

  bool done() const { return at >= end; }
  void skipBlanks() {
    while (at < end && isBlank(*at)) ++at;
  }
  void skipSpace() {
    while (at < end && isSpace(*at)) ++at;
  }
  // Past the next '\n' (or to the end).
  void skipLine() {
    while (at < end && *at != '\n') ++at;
    if (at < end) ++at;
  }
  // The next run of non-space bytes, after any space (line ends included).
  std::string_view token() {
    skipSpace();
    const char* first = at;
    while (at < end && !isSpace(*at)) ++at;
    return {first, static_cast<size_t>(at - first)};
  }
  // The next run of non-blank bytes on this line.
  std::string_view lineToken() {
    skipBlanks();
    const char* first = at;
    while (at < end && !isSpace(*at)) ++at;
    return {first, static_cast<size_t>(at - first)};
  }
};

// A whole token as a float (decimal or exponent form, an optional leading '+'); false when
// the token is anything else.
inline bool parseFloatToken(std::string_view token, float& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // An out-of-range number is refused rather than taken as infinity.
  return error == std::errc() && end == token.data() + token.size();
}

inline bool parseDoubleToken(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

// A whole token as a signed 64-bit integer (an optional leading '+').
inline bool parseIntegerToken(std::string_view token, int64_t& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

}  // namespace karvex
