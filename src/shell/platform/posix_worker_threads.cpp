// Raster worker threads started once and reused: one ticket per worker, one pending count.

#include "shell/platform/posix_worker_threads.h"

#include <immintrin.h>

#include <system_error>

namespace karvex {
namespace {

// How many pause steps a thread polls before it sleeps in the kernel: about a tenth of a
// millisecond (a pause takes tens of cycles, more on newer processors), longer than the main thread's work between two hand-outs of one frame (and
// between frames at full speed), so a busy frame loop hands out work without a wake-up
// through the scheduler, and an idle one sleeps after a moment.
constexpr int kSpinSteps = 4096;

// Waits until value differs from seen: polls first, then sleeps.
template <typename T>
T waitForChange(const std::atomic<T>& value, T seen) {
  for (int i = 0; i < kSpinSteps; ++i) {
    const T now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
    _mm_pause();
  }
  for (T now = value.load(std::memory_order_acquire);; now = value.load(std::memory_order_acquire)) {
    if (now != seen) return now;
    value.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace

PosixWorkerThreads::~PosixWorkerThreads() {
  stopping_.store(true, std::memory_order_relaxed);
  for (Worker& w : workers_) {
    if (!w.started) continue;
    w.ticket.fetch_add(1, std::memory_order_release);
    w.ticket.notify_one();
    w.thread.join();
  }
}

void PosixWorkerThreads::workerLoop(int index) {
  Worker& self = workers_[index];
  uint32_t seen = 0;
  for (;;) {
    seen = waitForChange(self.ticket, seen);
    if (stopping_.load(std::memory_order_relaxed)) return;
    entry_(context_, index);
    // The release publishes this band's pixels to the thread that waits for the count.
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

int PosixWorkerThreads::runWorkers(int count, WorkerEntry entry, void* context) {
  if (count > kMaxWorkers) count = kMaxWorkers;
  if (count <= 0) {
    lastCount_ = 0;
    return 0;
  }
  // Index 0 runs on the calling thread, which would otherwise only wait; indices 1 and up
  // each have a thread of their own.
  for (int k = 1; k < count; ++k) {
    Worker& w = workers_[k];
    if (w.started) continue;
    try {
      w.thread = std::thread(&PosixWorkerThreads::workerLoop, this, k);
      w.started = true;
    } catch (const std::system_error&) {
      // Tried again next call; this call runs index k here.
    }
  }
  entry_ = entry;
  context_ = context;
  int woken = 0;
  for (int k = 1; k < count; ++k) woken += workers_[k].started ? 1 : 0;
  pending_.store(woken, std::memory_order_relaxed);
  for (int k = 1; k < count; ++k) {
    Worker& w = workers_[k];
    if (!w.started) continue;
    w.ticket.fetch_add(1, std::memory_order_release);
    w.ticket.notify_one();
  }
  // An index without a thread runs here as well, so its band is still drawn and nothing
  // waits for a thread that does not exist.
  entry(context, 0);
  for (int k = 1; k < count; ++k) {
    if (!workers_[k].started) entry(context, k);
  }
  for (int left = pending_.load(std::memory_order_acquire); left != 0;) {
    left = waitForChange(pending_, left);
  }
  lastCount_ = woken + 1;
  return lastCount_;
}

}  // namespace karvex
