// The virtual-key codes keep the values of the Windows key codes the program's messages use.
#include <gtest/gtest.h>

#include "panel/virtual_keys.h"

namespace karvex {
namespace {

TEST(VirtualKeys, CodesAreTheWindowsKeyCodes) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {kKeyTab, 0x09},        {kKeyEscape, 0x1B},         {kKeySpace, 0x20},
      {kKeyKeypadAdd, 0x6B},  {kKeyKeypadSubtract, 0x6D}, {kKeyF1, 0x70},
      {kKeyF9, 0x78},         {kKeyF10, 0x16},            {kKeyF11, 0x7A},
      {kKeyF12, 0x7B},
  };
  for (const auto& [named, code] : cases) EXPECT_EQ(named, code) << code;
}

TEST(VirtualKeys, FunctionKeyNumbers) {
  const std::pair<int, uint16_t> cases[] = {
      {1, 0x70}, {2, 0x71}, {8, 0x77}, {9, 0x78}, {10, 0x16}, {11, 0x7A}, {12, 0x7B},
  };
  for (const auto& [number, code] : cases) EXPECT_EQ(functionKey(number), code) << number;
}

}  // namespace
}  // namespace karvex
