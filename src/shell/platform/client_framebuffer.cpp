// The stretch-and-clip copy of a bitmap into a client framebuffer.

#include "shell/platform/client_framebuffer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace karvex {

namespace {

// Copies count words to target with streaming stores where target is 16-byte aligned: the
// client rows are written whole and not read back, so their lines need not be fetched into
// the cache first. The rest (an unaligned head and the last words) the ordinary way.
void copyRowStreamed(uint32_t* target, const uint32_t* source, size_t count) {
  size_t k = 0;
  for (; k < count && (reinterpret_cast<uintptr_t>(target + k) & 15) != 0; ++k) target[k] = source[k];
  auto stream4 = [&](size_t at) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(target + at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
  };
  for (; k + 16 <= count; k += 16) {
    stream4(k);
    stream4(k + 4);
    stream4(k + 8);
    stream4(k + 12);
  }
  for (; k + 4 <= count; k += 4) stream4(k);
  for (; k < count; ++k) target[k] = source[k];
}

// The copy restricted to the client rows firstRow <= row < endRow; the source rows lie stride
// pixels apart.
void copyClientRows(ClientPixels client, const uint32_t* pixels, int64_t stride, int width,
                    int height, int x, int y, int destWidth, int destHeight, int64_t firstRow,
                    int64_t endRow) {
  if (client.pixels == nullptr || width <= 0 || height <= 0 || destWidth <= 0 ||
      destHeight <= 0) {
    return;
  }
  // The destination rectangle clipped to the client, in client coordinates; 64 bits because
  // x + destWidth and the products below may exceed int.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>({y, 0, firstRow});
  const int64_t right = std::min<int64_t>(int64_t{x} + destWidth, client.width);
  const int64_t bottom = std::min<int64_t>({int64_t{y} + destHeight, client.height, endRow});
  if (left >= right || top >= bottom) return;

  const int64_t firstColumn = left - x;  // counted from the destination's left edge
  const size_t columns = static_cast<size_t>(right - left);
  const bool stretchedAcross = width != destWidth;
  // Column c's source column c * width / destWidth, stepped without a division per pixel:
  // each column adds width / destWidth and carries the remainder.
  const int64_t stepWhole = width / destWidth, stepRemainder = width % destWidth;
  const int64_t startSource = firstColumn * width / destWidth;
  const int64_t startRemainder = firstColumn * width % destWidth;

  for (int64_t row = top; row < bottom; ++row) {
    const int64_t sourceRow = (row - y) * height / destHeight;
    const uint32_t* source = pixels + sourceRow * stride;
    uint32_t* target = client.pixels + row * client.width + left;
    if (!stretchedAcross) {
      copyRowStreamed(target, source + firstColumn, columns);
      continue;
    }
    int64_t column = startSource, remainder = startRemainder;
    for (size_t k = 0; k < columns; ++k) {
      target[k] = source[column];
      column += stepWhole;
      remainder += stepRemainder;
      if (remainder >= destWidth) {
        remainder -= destWidth;
        ++column;
      }
    }
  }
  _mm_sfence();  // the streamed rows before whatever this thread does next
}

// The destination rows split at their middle, one part per worker.
struct BandCopy {
  ClientPixels client;
  const uint32_t* pixels;
  int stride, width, height, x, y, destWidth, destHeight;
};

void copyBand(void* context, int index) {
  const BandCopy& c = *static_cast<const BandCopy*>(context);
  const int64_t middle = std::clamp<int64_t>(int64_t{c.y} + c.destHeight / 2, 0, c.client.height);
  copyClientRows(c.client, c.pixels, c.stride, c.width, c.height, c.x, c.y, c.destWidth,
                 c.destHeight, index == 0 ? 0 : middle, index == 0 ? middle : c.client.height);
}

// The copy, on two workers from kSplitPixels destination pixels on.
void copySplit(WorkerThreads& workers, BandCopy copy) {
  constexpr int64_t kSplitPixels = 1 << 18;
  if (int64_t{copy.destWidth} * copy.destHeight < kSplitPixels) {
    copyClientRows(copy.client, copy.pixels, copy.stride, copy.width, copy.height, copy.x,
                   copy.y, copy.destWidth, copy.destHeight, 0, copy.client.height);
    return;
  }
  workers.runWorkers(2, copyBand, &copy);
}

}  // namespace

void copyBitmapToClient(ClientPixels client, const uint32_t* pixels, int width, int height,
                        int x, int y, int destWidth, int destHeight) {
  copyClientRows(client, pixels, width, width, height, x, y, destWidth, destHeight, 0,
                 client.height);
}

void copyBitmapToClient(WorkerThreads& workers, ClientPixels client, const uint32_t* pixels,
                        int width, int height, int x, int y, int destWidth, int destHeight) {
  copySplit(workers, {client, pixels, width, width, height, x, y, destWidth, destHeight});
}

void copyBitmapPartToClient(WorkerThreads& workers, ClientPixels client, const uint32_t* pixels,
                            int stride, int width, int height, int x, int y) {
  copySplit(workers, {client, pixels, stride, width, height, x, y, width, height});
}

}  // namespace karvex
