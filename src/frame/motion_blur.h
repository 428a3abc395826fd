#pragma once
// Motion blur: the fade pass that blurs and darkens the previous image in place instead of
// clearing the view.

#include <cstdint>

namespace karvex {

// One fade pass over a width by height view (width a multiple of 4): row 0 becomes 0; rows
// 1 .. height - 4, in groups of four pixels from the top left, each byte becomes
// avg(avg(below, above), avg(left, right)) - 1 (avg rounds up, the subtraction saturates at
// 0), the horizontal neighbours being the same lane of the adjacent groups; then row
// height - 3 becomes 0. Rows height - 2 and height - 1 are left as they are. In place, so
// the groups above and to the left are already faded when a group reads them.
void fadeView(uint32_t* view, int width, int height);

}  // namespace karvex
