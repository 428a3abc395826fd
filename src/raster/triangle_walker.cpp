// The span frames of the walker's span routines: which rows each accepts and where it clips.

#include "raster/triangle_walker.h"

namespace karvex {

SpanFrame spanFrame(SpanKind kind, RasterBand band, int viewWidth, int viewHeight) {
  const int32_t top = band.top, bottom = band.bottom;
  switch (kind) {
    case SpanKind::Shading:
      return {band, top, bottom, band.left, band.right, band.right, true, false};
    case SpanKind::ShadingBelowTop:
      return {band, std::max(top, 1), bottom, band.left, band.right, band.right, true, false};
    case SpanKind::DepthPrePass:
      // A row that starts at or left of column 0 stops before column W - 1.
      return {band, 1, viewHeight, 0, viewWidth, viewWidth - 1, false, true};
    case SpanKind::CoveragePass:
      return {band, 1, viewHeight, 0, viewWidth, viewWidth, false, true};
    case SpanKind::ListPass:
      return {band, std::max(top, 1), bottom, band.left, band.right, band.right, true, true};
  }
  return {band, top, bottom, band.left, band.right, band.right, true, false};
}

SpanFrame wholeViewPassInBand(SpanKind kind, RasterBand band, int viewWidth, int viewHeight) {
  SpanFrame frame = spanFrame(kind, band, viewWidth, viewHeight);
  frame.firstRow = std::max<int32_t>(frame.firstRow, band.top);
  frame.endRow = std::min<int32_t>(frame.endRow, band.bottom);
  frame.rejectsOutsideBand = true;
  return frame;
}

}  // namespace karvex
