#pragma once
// The smallest and the largest screen the program lays itself out on.

namespace karvex {

// The curve editor starts at row screenHeight - 500 and the panel at column
// screenWidth - 400, leaving a view of at least 240 x 400 pixels.
constexpr int kMinScreenWidth = 640;
constexpr int kMinScreenHeight = 500;
// Above this the view-sized surfaces (about 93 bytes per view pixel, 40 of them the
// fragment store, whose pages are taken only as far as its lists reach) no longer fit
// comfortably in memory; it also keeps client coordinates well inside 16 bits.
constexpr int kMaxScreenSide = 8192;

}  // namespace karvex
