#pragma once
// Raster worker threads started once and reused for every frame.

#include <atomic>
#include <cstdint>
#include <thread>

#include "frame/worker_threads.h"

namespace karvex {

// The calling thread runs index 0; up to three more threads, started when a frame first
// needs them and parked between frames, run indices 1 to 3. A frame hands worker k its index
// through the worker's own ticket, runs its own index and waits until the pending count
// drops to zero, so the frame's buffers are complete when runWorkers returns. Parked threads
// poll for a moment before they sleep. The system places the threads (no affinity). A
// thread that cannot be started is replaced by running its index on the calling thread.
class PosixWorkerThreads final : public WorkerThreads {
 public:
  PosixWorkerThreads() = default;
  PosixWorkerThreads(const PosixWorkerThreads&) = delete;
  PosixWorkerThreads& operator=(const PosixWorkerThreads&) = delete;
  ~PosixWorkerThreads() override;

  int runWorkers(int count, WorkerEntry entry, void* context) override;
  int lastWorkerCount() const override { return lastCount_; }

 private:
  static constexpr int kMaxWorkers = 4;  // slot 0 is the calling thread's and stays unused

  struct Worker {
    std::thread thread;
    std::atomic<uint32_t> ticket{0};  // bumped once per piece of work (and to stop)
    bool started = false;
  };

  void workerLoop(int index);

  Worker workers_[kMaxWorkers];
  std::atomic<int> pending_{0};
  std::atomic<bool> stopping_{false};
  // Set before the tickets are bumped; read by the woken workers only.
  WorkerEntry entry_ = nullptr;
  void* context_ = nullptr;
  int lastCount_ = 0;
};

}  // namespace karvex
