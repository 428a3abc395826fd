#pragma once
#include "frame/worker_threads.h"

namespace karvex {

// Worker threads on POSIX threads, pinned with the frame driver's affinity masks. A mask
// that names no online processor is skipped: the worker keeps its default affinity.
class PosixWorkerThreads final : public WorkerThreads {
 public:
  int runWorkers(int count, WorkerEntry entry, void* context) override;
  int lastWorkerCount() const override { return lastCount_; }

 private:
  int lastCount_ = 0;
};

}  // namespace karvex
