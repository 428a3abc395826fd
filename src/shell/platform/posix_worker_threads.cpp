// Raster worker threads started once and reused: one ticket per worker, one pending count.

#include "shell/platform/posix_worker_threads.h"

#include <system_error>

namespace karvex {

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
    self.ticket.wait(seen, std::memory_order_acquire);
    seen = self.ticket.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_relaxed)) return;
    entry_(context_, index);
    // The release publishes this band's pixels to the thread that waits for the count.
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

int PosixWorkerThreads::runWorkers(int count, WorkerEntry entry, void* context) {
  if (count > kMaxWorkers) count = kMaxWorkers;
  if (count < 0) count = 0;
  for (int k = 0; k < count; ++k) {
    Worker& w = workers_[k];
    if (w.started) continue;
    try {
      w.thread = std::thread(&PosixWorkerThreads::workerLoop, this, k);
      w.started = true;
    } catch (const std::system_error&) {
      // Tried again next frame; this frame runs index k here.
    }
  }
  entry_ = entry;
  context_ = context;
  int running = 0;
  for (int k = 0; k < count; ++k) running += workers_[k].started ? 1 : 0;
  pending_.store(running, std::memory_order_relaxed);
  for (int k = 0; k < count; ++k) {
    Worker& w = workers_[k];
    if (!w.started) continue;
    w.ticket.fetch_add(1, std::memory_order_release);
    w.ticket.notify_one();
  }
  // An index without a thread runs here, so its band is still drawn and nothing waits
  // for a thread that does not exist.
  for (int k = 0; k < count; ++k) {
    if (!workers_[k].started) entry(context, k);
  }
  for (int left = pending_.load(std::memory_order_acquire); left != 0;
       left = pending_.load(std::memory_order_acquire)) {
    pending_.wait(left, std::memory_order_acquire);
  }
  lastCount_ = running;
  return running;
}

}  // namespace karvex
