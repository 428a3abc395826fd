#!/usr/bin/env python3
"""Converts an 8x16 PSF console font into src/panel/panel_font.cpp.

Usage:
    python3 tools/make_panel_font.py FONT.psf[.gz] src/panel/panel_font.cpp [--credit TEXT]

Reads a PSF1 or PSF2 font (gzip-compressed or plain), takes the glyphs of the printable
ASCII characters 32..126 (through the font's Unicode table when it has one, by glyph index
otherwise) and writes them in the panel font layout:

  * 16 blocks of 256 bytes, one block per high half-byte h of the character code;
  * in block h, glyph row L of the character with low half-byte l is the byte at
    16 * L + (15 - l);
  * bit 0 is the leftmost pixel, a 0 bit is ink and a 1 bit is background.

Character codes 0..31 and 127..255 are left blank (all background).
Standard library only.
"""

import argparse
import gzip
import hashlib
import os
import struct
import sys
import textwrap

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE

GLYPH_WIDTH = 8
GLYPH_HEIGHT = 16
FIRST_PRINTABLE = 32
LAST_PRINTABLE = 126

KNOWN_CREDITS = {
    "Terminus": "Terminus Font, Copyright (c) 2010 Dimitar Toshkov Zhekov, "
                "SIL Open Font License 1.1 (see docs/FONT-LICENSE.md)",
}


class FontError(Exception):
    pass


def read_font_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def parse_psf1(data):
    if len(data) < 4:
        raise FontError("truncated PSF1 header")
    mode, charsize = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    if charsize != GLYPH_HEIGHT:
        raise FontError(f"PSF1 glyphs are 8x{charsize}, need 8x{GLYPH_HEIGHT}")
    glyph_end = 4 + count * charsize
    if len(data) < glyph_end:
        raise FontError("truncated PSF1 glyph data")
    glyphs = [data[4 + i * charsize: 4 + (i + 1) * charsize] for i in range(count)]
    table = None
    if mode & PSF1_MODEHASTAB:
        table = {}
        pos = glyph_end
        glyph = 0
        in_sequence = False
        while glyph < count:
            if pos + 2 > len(data):
                raise FontError("truncated PSF1 Unicode table")
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == PSF1_SEPARATOR:
                glyph += 1
                in_sequence = False
            elif value == PSF1_STARTSEQ:
                in_sequence = True
            elif not in_sequence:
                table.setdefault(value, glyph)
    return glyphs, table


def decode_utf8_char(data, pos):
    """Returns (code point, next position) of the UTF-8 character at pos."""
    lead = data[pos]
    if lead < 0x80:
        return lead, pos + 1
    if lead >= 0xF0:
        length = 4
    elif lead >= 0xE0:
        length = 3
    elif lead >= 0xC0:
        length = 2
    else:
        raise FontError("bad UTF-8 in PSF2 Unicode table")
    if pos + length > len(data):
        raise FontError("truncated PSF2 Unicode table")
    return ord(data[pos:pos + length].decode("utf-8")), pos + length


def parse_psf2(data):
    if len(data) < 32:
        raise FontError("truncated PSF2 header")
    (_, version, header_size, flags, count, charsize, height,
     width) = struct.unpack_from("<4sIIIIIII", data, 0)
    if version != 0:
        raise FontError(f"unknown PSF2 version {version}")
    if width != GLYPH_WIDTH or height != GLYPH_HEIGHT or charsize != GLYPH_HEIGHT:
        raise FontError(f"PSF2 glyphs are {width}x{height}, need 8x{GLYPH_HEIGHT}")
    glyph_end = header_size + count * charsize
    if len(data) < glyph_end:
        raise FontError("truncated PSF2 glyph data")
    glyphs = [data[header_size + i * charsize: header_size + (i + 1) * charsize]
              for i in range(count)]
    table = None
    if flags & PSF2_HAS_UNICODE_TABLE:
        table = {}
        pos = glyph_end
        glyph = 0
        in_sequence = False
        while glyph < count:
            if pos >= len(data):
                raise FontError("truncated PSF2 Unicode table")
            if data[pos] == PSF2_SEPARATOR:
                pos += 1
                glyph += 1
                in_sequence = False
            elif data[pos] == PSF2_STARTSEQ:
                pos += 1
                in_sequence = True
            else:
                code, pos = decode_utf8_char(data, pos)
                if not in_sequence:
                    table.setdefault(code, glyph)
    return glyphs, table


def parse_psf(data):
    if data[:2] == PSF1_MAGIC:
        return "PSF1", parse_psf1(data)
    if data[:4] == PSF2_MAGIC:
        return "PSF2", parse_psf2(data)
    raise FontError("not a PSF1 or PSF2 font")


def reverse_bits(byte):
    result = 0
    for i in range(8):
        if byte & (1 << i):
            result |= 1 << (7 - i)
    return result


def panel_font_bytes(glyphs, table):
    """The 4096-byte panel font. PSF rows have the leftmost pixel in bit 7 and ink as 1."""
    font = bytearray([0xFF] * 4096)
    for code in range(FIRST_PRINTABLE, LAST_PRINTABLE + 1):
        index = table.get(code) if table is not None else code
        if index is None or index >= len(glyphs):
            raise FontError(f"font has no glyph for U+{code:04X}")
        block, low = code >> 4, code & 0x0F
        for row in range(GLYPH_HEIGHT):
            font[block * 256 + 16 * row + (15 - low)] = 0xFF ^ reverse_bits(glyphs[index][row])
    return bytes(font)


def credit_for(font_name, given):
    if given:
        return given
    for prefix, credit in KNOWN_CREDITS.items():
        if prefix in font_name:
            return credit
    raise FontError(f"no known credit for {font_name}; pass --credit")


def render_source(font, font_name, digest, psf_kind, credit):
    lines = [
        "// Generated by tools/make_panel_font.py; do not edit by hand.",
        f"// Glyphs: {font_name} ({psf_kind}, sha256 {digest[:16]}...),",
        "// from the Debian package console-setup-linux (/usr/share/consolefonts).",
        "// Font licence:",
        *[f"//   {line}" for line in textwrap.wrap(credit + ".", 84)],
        "// Characters 32..126 are the font's glyphs for U+0020..U+007E; 0..31 and 127..255",
        "// are blank.",
        "// Regenerate with:",
        f"//   python3 tools/make_panel_font.py /usr/share/consolefonts/{font_name} "
        "src/panel/panel_font.cpp",
        "",
        '#include "panel/panel_font.h"',
        "",
        "namespace karvex {",
        "",
        "// 16 blocks, one per high half-byte; each block is 16 rows of 16 bytes, the byte",
        "// for low half-byte l at column 15 - l.",
        "const uint8_t kPanelFont[4096] = {",
    ]
    for block in range(16):
        lines.append(f"    // block {block:X}: characters 0x{block:X}0..0x{block:X}F")
        for row in range(GLYPH_HEIGHT):
            start = block * 256 + 16 * row
            cells = ", ".join(f"0x{b:02X}" for b in font[start:start + 16])
            lines.append(f"    {cells},")
    lines += ["};", "", "}  // namespace karvex", ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("font", help="8x16 PSF1/PSF2 font, optionally gzip-compressed")
    parser.add_argument("output", help="C++ source to write")
    parser.add_argument("--credit", help="font name, copyright holder and licence")
    args = parser.parse_args(argv)

    try:
        raw = open(args.font, "rb").read()
        psf_kind, (glyphs, table) = parse_psf(read_font_bytes(args.font))
        font_name = os.path.basename(args.font)
        credit = credit_for(font_name, args.credit)
        font = panel_font_bytes(glyphs, table)
    except (OSError, FontError) as error:
        print(f"make_panel_font: {error}", file=sys.stderr)
        return 1

    source = render_source(font, font_name, hashlib.sha256(raw).hexdigest(), psf_kind, credit)
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
