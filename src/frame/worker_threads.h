#pragma once
// Raster worker threads. The frame driver hands a band of work to each worker, which runs
// entry(context, index) on its own thread; runWorkers returns when all have ended.

namespace karvex {

using WorkerEntry = void (*)(void* context, int index);

class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  // Runs entry(context, k) once for every k in 0..count-1 (count at most four), each on
  // its own thread (index 0 may run on the calling thread), and returns when all of them have returned: the result is the one
  // count freshly created threads would give. Count 0 runs nothing (a frame without
  // workers). Returns the number of threads that ran the work.
  virtual int runWorkers(int count, WorkerEntry entry, void* context) = 0;
  // How many threads the last call used (for tests and statistics).
  virtual int lastWorkerCount() const = 0;
};

}  // namespace karvex
