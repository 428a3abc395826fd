#!/usr/bin/env python3
"""The instruction-set check on a disassembly with one function of each kind."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import check_isa  # noqa: E402

DISASSEMBLY = """
0000000000001000 <karvex::fillSpan(int)>:
    1000:\tpshufd $0x3,%xmm0,%xmm1
    1005:\trep stos %rax,%es:(%rdi)
    1008:\ttzcnt  %eax,%eax
0000000000001010 <karvex::leakingSpan(int)>:
    1010:\tpinsrd $0x1,%eax,%xmm0
    1016:\tlock popcnt %eax,%ecx
    101a:\tvmovdqa %xmm0,%xmm1
0000000000001020 <void karvex::groups<true>(karvex::Sse41Code, int)>:
    1020:\tpinsrd $0x1,%eax,%xmm0
    1026:\tpextrd $0x2,%xmm0,%eax
"""


class LaterInstructions(unittest.TestCase):
    def test_only_functions_outside_the_sse41_build_are_named(self):
        found = check_isa.later_instructions(DISASSEMBLY)
        self.assertEqual(found, {"karvex::leakingSpan(int)": {"pinsrd", "popcnt", "vmovdqa"}})


if __name__ == "__main__":
    unittest.main()
