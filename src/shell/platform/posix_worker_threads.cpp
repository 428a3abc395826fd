#include "shell/platform/posix_worker_threads.h"

#include <pthread.h>
#include <sched.h>

namespace karvex {
namespace {

struct WorkerStart {
  WorkerEntry entry;
  void* context;
  int index;
};

void* workerMain(void* argument) {
  const WorkerStart* start = static_cast<const WorkerStart*>(argument);
  start->entry(start->context, start->index);
  return nullptr;
}

// Gives the thread attributes the processors of mask that this process may run on
// (processor numbers need not be contiguous, and a container or taskset may allow only
// some); with none left the default affinity stays.
void pinAttributes(pthread_attr_t& attributes, uint32_t mask) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  bool any = false;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (((mask >> cpu) & 1u) != 0 && CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &set);
      any = true;
    }
  }
  if (any) pthread_attr_setaffinity_np(&attributes, sizeof(set), &set);
}

}  // namespace

int PosixWorkerThreads::runWorkers(int count, WorkerEntry entry, void* context) {
  if (count > 4) count = 4;
  if (count < 0) count = 0;
  WorkerStart starts[4];
  pthread_t threads[4];
  bool started[4] = {false, false, false, false};
  int running = 0;
  for (int k = 0; k < count; ++k) {
    starts[k] = {entry, context, k};
    // The affinity is set in the attributes, so the worker is pinned before it runs; if the
    // pinned thread cannot be created, an unpinned one is tried.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pinAttributes(attributes, kWorkerAffinityMasks[k]);
    started[k] = pthread_create(&threads[k], &attributes, workerMain, &starts[k]) == 0 ||
                 pthread_create(&threads[k], nullptr, workerMain, &starts[k]) == 0;
    if (started[k]) ++running;
    pthread_attr_destroy(&attributes);
  }
  // A worker that could not be created is run on this thread, so its band is still drawn
  // and nothing waits for a thread that does not exist.
  for (int k = 0; k < count; ++k) {
    if (!started[k]) entry(context, k);
  }
  for (int k = 0; k < count; ++k) {
    if (started[k]) pthread_join(threads[k], nullptr);
  }
  lastCount_ = running;
  return running;
}

}  // namespace karvex
