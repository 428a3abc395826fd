#!/usr/bin/env python3
"""Checks that a program runs on every x86-64 processor with SSE3: check_isa.py BINARY

The program is built for SSE3; only the SSE4.1 build of the fill loops, which the fillers
take where the processor has SSE4.1, may use later instructions. Disassembles BINARY
(objdump -d) and prints every function outside that build, its name holding no
"Sse41Code", that uses an instruction of SSSE3, SSE4.1, SSE4.2, AVX or the bit-manipulation
sets, with those instructions. Exits with status 1 when there is any, 0 otherwise (2 for a
bad command line or a failed disassembly).
"""

import re
import subprocess
import sys

LATER = set("""
pabsb pabsw pabsd palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pmaddubsw pmulhrsw
pshufb psignb psignw psignd
blendpd blendps blendvpd blendvps dppd dpps extractps insertps movntdqa mpsadbw packusdw
pblendvb pblendw pcmpeqq pextrb pextrd pextrq phminposuw pinsrb pinsrd pinsrq pmaxsb
pmaxsd pmaxud pmaxuw pminsb pminsd pminud pminuw pmovsxbd pmovsxbq pmovsxbw pmovsxdq
pmovsxwd pmovsxwq pmovzxbd pmovzxbq pmovzxbw pmovzxdq pmovzxwd pmovzxwq pmuldq pmulld
ptest roundpd roundps roundsd roundss
crc32 pcmpestri pcmpestrm pcmpgtq pcmpistri pcmpistrm
popcnt lzcnt andn bextr blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx movbe
""".split())
# Not listed: tzcnt, which compilers emit for bsf (the same encoding with a rep prefix,
# which processors without it run as bsf).
PREFIXES = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "addr32", "notrack",
            "bnd", "cs", "ds", "es", "fs", "gs", "ss", "rex", "rex.w"}
# AVX and later: the VEX and EVEX forms are named with a leading v.
AVX = re.compile(r"^v(?!err$|erw$)[a-z0-9]+$")


def later_instructions(disassembly):
    """{function: set of later mnemonics} outside the SSE4.1 build."""
    found = {}
    function = None
    for line in disassembly.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if header:
            function = header.group(1)
            continue
        fields = line.split("\t")
        if len(fields) < 2 or function is None:
            continue
        words = fields[1].split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if not words:
            continue
        mnemonic = words[0]
        if (mnemonic in LATER or AVX.match(mnemonic)) and "Sse41Code" not in function:
            found.setdefault(function, set()).add(mnemonic)
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    result = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", sys.argv[1]],
                            capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stderr, file=sys.stderr, end="")
        return 2
    found = later_instructions(result.stdout)
    for function, mnemonics in sorted(found.items()):
        print("%s: %s" % (function, " ".join(sorted(mnemonics))))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
