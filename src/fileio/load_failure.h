#pragma once
// Why a file could not be loaded: the reason the program gives on standard error.

#include <cstdint>
#include <string>

namespace karvex {

enum class LoadProblem : uint8_t {
  None,
  Missing,          // no such file
  Unreadable,       // cannot be opened or read (detail: the system's reason)
  Directory,        // the path names a directory
  NotRegularFile,   // a device, pipe or socket
  TooLarge,         // larger than `amount` bytes: refused from its size, never read
  TooSmall,         // smaller than the `amount` bytes it must hold
  NotAnObject,      // not an object of a kind Karvex reads
  NotA3dsObject,    // not a 3DS object, where only 3DS files are read
  EmptyObject,      // an object file without vertices or without faces
  TooManyElements,  // more than 65,534 vertices or faces (detail, when given: the whole phrase)
  Invalid,          // a file of a known kind that breaks its format's rules (detail: how)
  Damaged,          // damaged at byte `amount` (0-based offset into the file)
  OutOfMemory,
};

struct LoadFailure {
  LoadProblem problem = LoadProblem::None;
  uint64_t amount = 0;  // TooLarge, TooSmall: a size in bytes; Damaged: the byte offset
  std::string detail;   // Unreadable: the system's reason; Invalid: what is wrong
};

// The reason as a short phrase, e.g. "damaged at byte 40" or "larger than 256 MiB".
std::string describeLoadFailure(const LoadFailure& failure);

// Stores the failure in *out when out is not null (the readers' optional report).
inline void noteLoadFailure(LoadFailure* out, LoadProblem problem, uint64_t amount = 0) {
  if (out != nullptr) *out = {problem, amount, {}};
}

}  // namespace karvex
