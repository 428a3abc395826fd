#pragma once
// Zeroed blocks on the kernel's transparent huge pages, for the view-sized surfaces.

#include <cstddef>

#include "maps/zeroed_array.h"

namespace karvex {

// The size of a huge page, and the least block the source maps on its own.
constexpr size_t kLargePageBytes = size_t{2} << 20;

// Blocks of kLargePageBytes or more are mapped on their own, aligned to whole huge pages
// and offered to the kernel as transparent huge pages: the fillers reach across the view
// and depth surfaces in every direction, and on 4 KiB pages each reach to a page not in the
// translation cache costs a page-table walk. Where the kernel keeps huge pages for programs
// that ask (its usual setting), they are granted on first touch; where it has none, the
// block keeps small pages. Smaller blocks, and all blocks under AddressSanitizer (so that
// its guard zones stay around the surfaces), come from calloc.
extern const ZeroedBlockSource kLargePageBlocks;

}  // namespace karvex
