// Zeroed blocks on transparent huge pages: anonymous mappings aligned to 2 MiB.

#include "shell/platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace karvex {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARVEX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KARVEX_ADDRESS_SANITIZER)
constexpr bool kMapsLargeBlocks = false;
#else
constexpr bool kMapsLargeBlocks = true;
#endif

bool mappedOnItsOwn(size_t bytes) { return kMapsLargeBlocks && bytes >= kLargePageBytes; }

// bytes rounded up to whole huge pages.
size_t mappedLength(size_t bytes) {
  return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

void* allocateLarge(size_t bytes) {
  if (!mappedOnItsOwn(bytes)) return std::calloc(bytes, 1);
  if (bytes > SIZE_MAX - 2 * kLargePageBytes) return nullptr;
  // One huge page more than needed, then the unaligned ends given back: what stays starts
  // and ends on huge-page boundaries. Anonymous pages read as zero until written.
  const size_t length = mappedLength(bytes);
  void* mapped = mmap(nullptr, length + kLargePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const uintptr_t end = start + length + kLargePageBytes;
  if (aligned > start) munmap(mapped, aligned - start);
  if (end > aligned + length) {
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  }
  // Advice only: a kernel without huge pages to give leaves the block on small ones.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void releaseLarge(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (mappedOnItsOwn(bytes)) {
    munmap(block, mappedLength(bytes));
  } else {
    std::free(block);
  }
}

}  // namespace

const ZeroedBlockSource kLargePageBlocks{allocateLarge, releaseLarge};

}  // namespace karvex
