// The reused worker threads: every index once per call, index 0 on the calling thread and
// the others on at most three more, all work visible when runWorkers returns.

#include "shell/platform/posix_worker_threads.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace karvex {
namespace {

struct Record {
  std::thread::id ids[4];
  int runs[4] = {0, 0, 0, 0};
  std::vector<int> sums[4];
  int call = 0;
};

void recordWork(void* context, int index) {
  Record& r = *static_cast<Record*>(context);
  r.ids[index] = std::this_thread::get_id();
  ++r.runs[index];
  // Enough writes that an early return would show unfinished work.
  r.sums[index].assign(20000, 0);
  for (int& v : r.sums[index]) v = r.call + index;
}

TEST(PosixWorkerThreads, EveryIndexOncePerCallOnTheCallerAndThreeReusedThreads) {
  PosixWorkerThreads workers;
  std::set<std::thread::id> threads;
  for (int call = 0; call < 400; ++call) {
    const int count = call % 5;  // 0, 1, 2, 3, 4, 0, ...
    Record record;
    record.call = call;
    EXPECT_EQ(workers.runWorkers(count, recordWork, &record), count);
    EXPECT_EQ(workers.lastWorkerCount(), count);
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(record.runs[k], k < count ? 1 : 0) << "call " << call << " index " << k;
      if (k >= count) continue;
      if (k == 0) {
        EXPECT_EQ(record.ids[k], std::this_thread::get_id());
        continue;
      }
      EXPECT_NE(record.ids[k], std::this_thread::get_id());
      threads.insert(record.ids[k]);
      ASSERT_EQ(record.sums[k].size(), 20000u);
      EXPECT_EQ(record.sums[k].back(), call + k);
    }
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) EXPECT_NE(record.ids[a], record.ids[b]);
    }
  }
  EXPECT_EQ(threads.size(), 3u);
}

TEST(PosixWorkerThreads, CountsBeyondFourRunFourAndANewPoolStopsCleanly) {
  Record record;
  {
    PosixWorkerThreads workers;
    EXPECT_EQ(workers.runWorkers(9, recordWork, &record), 4);
    EXPECT_EQ(workers.runWorkers(-1, recordWork, &record), 0);
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(record.runs[k], 1);
  PosixWorkerThreads unused;  // never started: destroys without threads
}

}  // namespace
}  // namespace karvex
