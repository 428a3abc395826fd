// The phrases of the load failures.

#include "fileio/load_failure.h"

namespace karvex {
namespace {

// A size in bytes: whole MiB when it is a multiple of one, otherwise bytes with thousands
// separators ("786,432 bytes").
std::string sizeText(uint64_t bytes) {
  // Binary mebibyte, 1,048,576 bytes. The default object limit of uint64_t{256} << 20 divides
  // evenly by it and prints as "256 MiB".
  constexpr uint64_t kMebibyte = uint64_t{1} << 20;
  // Zero is a multiple of every size, so without the first test it would print as "0 MiB" instead
  // of "0 bytes".
  if (bytes != 0 && bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  const std::string digits = std::to_string(bytes);
  std::string grouped;
  for (size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in wherever the digits still to come form whole groups of three. For "786432"
    // that is only k = 3, where 6 - 3 = 3 digits remain; k > 0 prevents a leading comma.
    if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return grouped + " bytes";
}

}  // namespace

std::string describeLoadFailure(const LoadFailure& failure) {
  switch (failure.problem) {
    case LoadProblem::None: return "no failure";
    case LoadProblem::Missing: return "no such file";
    case LoadProblem::Unreadable:
      return failure.detail.empty() ? "cannot be read" : "cannot be read (" + failure.detail + ")";
    case LoadProblem::Directory: return "is a directory";
    case LoadProblem::NotRegularFile: return "not a regular file";
    case LoadProblem::TooLarge: return "larger than " + sizeText(failure.amount);
    case LoadProblem::TooSmall: return "smaller than " + sizeText(failure.amount);
    case LoadProblem::NotAnObject: return "not a 3DS or ASC object";
    case LoadProblem::NotA3dsObject: return "not a 3DS object";
    case LoadProblem::EmptyObject: return "holds no vertices or no faces";
    case LoadProblem::TooManyElements:
      // Here detail replaces the whole phrase, unlike Unreadable and Invalid, which put it in
      // parentheses. simplifyToFit uses this to give the actual counts.
      return failure.detail.empty() ? "more than 65,534 vertices or faces" : failure.detail;
    case LoadProblem::Invalid: return "not a valid file of its kind (" + failure.detail + ")";
    case LoadProblem::Damaged: return "damaged at byte " + std::to_string(failure.amount);
    case LoadProblem::OutOfMemory: return "not enough memory";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "unknown failure";
}

}  // namespace karvex
