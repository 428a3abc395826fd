#pragma once
// Per-frame worker threads. The frame driver hands a band of work to each worker, which
// runs entry(context, index) on its own thread; runWorkers returns when all have ended.

#include <cstdint>

namespace karvex {

using WorkerEntry = void (*)(void* context, int index);

// Affinity masks of workers 0..3 (bit sets of processors).
constexpr uint32_t kWorkerAffinityMasks[4] = {1, 2, 3, 4};

class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  // Creates count workers (at most four), pins worker k to kWorkerAffinityMasks[k], runs
  // them and waits for all of them: entry runs exactly once for every index 0..count-1
  // before this returns. Count 0 creates nothing (a frame without workers). Returns the
  // number of threads created.
  virtual int runWorkers(int count, WorkerEntry entry, void* context) = 0;
  // How many threads the last frame created (for tests and statistics).
  virtual int lastWorkerCount() const = 0;
};

}  // namespace karvex
