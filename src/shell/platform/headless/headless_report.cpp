/*
 * Condenses a run into a two-line text of mesh size and speed, with the frame rate derived from
 * the median pass time, so a few slow passes hardly move it.
 */
#include "shell/platform/headless/headless_report.h"

#include <algorithm>
#include <cstdio>

namespace karvex {

double medianMilliseconds(const std::vector<double>& passMilliseconds) {
  if (passMilliseconds.empty()) return 0.0;
  // Sorted in a copy, so the caller's passes keep their order.
  std::vector<double> sorted = passMilliseconds;
  std::sort(sorted.begin(), sorted.end());
  const size_t middle = sorted.size() / 2;
  if (sorted.size() % 2 == 1) return sorted[middle];
  // For 1, 2, 3, 4 this is (2 + 3) / 2 = 2.5.
  return (sorted[middle - 1] + sorted[middle]) / 2.0;
}

std::string formatRunStatistics(const RunStatistics& statistics) {
  const double median = medianMilliseconds(statistics.passMilliseconds);
  // A median of 20 ms gives 50 fps; no passes give 0, not a division by zero.
  const double fps = median > 0.0 ? 1000.0 / median : 0.0;
  char text[160];
  std::snprintf(text, sizeof(text), "mesh: %u vertices, %u faces\nframes: %zu, median %.3f ms, %.1f fps\n",
                static_cast<unsigned>(statistics.vertexCount),
                static_cast<unsigned>(statistics.faceCount), statistics.passMilliseconds.size(),
                median, fps);
  return text;
}

}  // namespace karvex
