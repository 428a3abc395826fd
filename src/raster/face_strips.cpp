// Faces into strips of rows: a counting sort by strip, each face in every strip it meets.

#include "raster/face_strips.h"

#include <algorithm>

namespace karvex {

namespace {

// The strips first <= k <= last whose rows meet the face's rows y0 <= y < y2 inside the band;
// false when the face meets no row of the band.
bool stripsOfFace(const ScreenPoint* points, FaceIndices face, RasterBand band, int32_t& first,
                  int32_t& last) {
  const int32_t ya = points[face.a].y, yb = points[face.b].y, yc = points[face.c].y;
  if (!triangleMeetsBand(ya, yb, yc, band)) return false;
  const int32_t top = std::max<int32_t>(std::min({ya, yb, yc}), band.top);
  const int32_t bottom = std::min<int32_t>(std::max({ya, yb, yc}), band.bottom);  // exclusive
  first = (top - band.top) / kStripRows;
  last = (bottom - 1 - band.top) / kStripRows;
  return true;
}

}  // namespace

RasterBand stripOf(RasterBand band, int32_t k) {
  RasterBand strip = band;
  strip.top = static_cast<int16_t>(band.top + k * kStripRows);
  strip.bottom = static_cast<int16_t>(std::min<int32_t>(strip.top + kStripRows, band.bottom));
  return strip;
}

void sortFacesIntoStrips(const FaceIndices* faces, const ScreenPoint* points,
                         const uint16_t* order, uint32_t count, RasterBand band,
                         FaceStrips& strips) {
  const int32_t stripTotal = stripCount(band);
  // Counts first, one strip on, so that their running sums become each strip's start.
  strips.starts.assign(static_cast<size_t>(stripTotal) + 1, 0);
  for (uint32_t k = 0; k < count; ++k) {
    int32_t first, last;
    if (!stripsOfFace(points, faces[order[k]], band, first, last)) continue;
    for (int32_t s = first; s <= last; ++s) ++strips.starts[s + 1];
  }
  for (int32_t s = 0; s < stripTotal; ++s) strips.starts[s + 1] += strips.starts[s];
  strips.faces.resize(strips.starts[stripTotal]);
  // Then the faces, each strip's next place counted up from its start; the starts move one
  // strip on and are put back by the shift at the end.
  for (uint32_t k = 0; k < count; ++k) {
    int32_t first, last;
    if (!stripsOfFace(points, faces[order[k]], band, first, last)) continue;
    for (int32_t s = first; s <= last; ++s) strips.faces[strips.starts[s]++] = order[k];
  }
  for (int32_t s = stripTotal; s > 0; --s) strips.starts[s] = strips.starts[s - 1];
  strips.starts[0] = 0;
}

}  // namespace karvex
