#pragma once
// The copy of a bitmap into a backend's client framebuffer (stretch and clip), kept beside
// the backends because only they hold a client framebuffer; plain C++, so the backends and
// the test platform link the same code.

#include <cstdint>

#include "frame/worker_threads.h"

namespace karvex {

// A client framebuffer: width x height pixels, rows top-down, no padding between rows.
struct ClientPixels {
  uint32_t* pixels;
  int width, height;
};

// Copies the width x height bitmap at pixels into client at (x, y), stretched to
// destWidth x destHeight by nearest neighbour: destination column c (counted from x) takes
// source column c * width / destWidth, rows alike. Pixels outside the client are dropped;
// an empty source or destination copies nothing. Unstretched rows are a straight copy.
void copyBitmapToClient(ClientPixels client, const uint32_t* pixels, int width, int height,
                        int x, int y, int destWidth, int destHeight);

// The same copy with the destination rows of a large bitmap (the view) split between two
// threads of workers, which are idle between frames: a copy of that size is bound by one
// core's memory bandwidth. Small bitmaps are copied on the calling thread.
void copyBitmapToClient(WorkerThreads& workers, ClientPixels client, const uint32_t* pixels,
                        int width, int height, int x, int y, int destWidth, int destHeight);

// The width x height part of a bitmap whose rows lie stride pixels apart, from its first
// pixel at pixels, into client at (x, y), unstretched; split as the copy above.
void copyBitmapPartToClient(WorkerThreads& workers, ClientPixels client, const uint32_t* pixels,
                            int stride, int width, int height, int x, int y);

}  // namespace karvex
