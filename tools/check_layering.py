#!/usr/bin/env python3
"""Checks the include rules of the source tree: check_layering.py SRC_DIR

Every top-level folder of SRC_DIR is a subsystem with a layer:

    0  mesh, panel
    1  maps, fileio, shapes
    2  raster
    3  frame
    4  shell

A file may include headers of its own subsystem and of subsystems in lower layers only:
neither a higher one nor another of its own layer. Outside shell/platform no file includes
a window-system, desktop or POSIX header (SDL, GTK, GLib, X11, pthread.h, unistd.h,
sys/..., ...). The mesh importers' libraries (tinygltf, tinyobjloader, meshoptimizer) are
the file readers' alone: only the .cpp files of fileio include their headers, so no other
subsystem sees them, not even through a header of fileio. Only the folder names matter, not
the files in them.

Prints one line per broken rule, "PATH:LINE: what is wrong", and exits with status 1 when
there is any, 0 otherwise (2 for a bad command line).
"""

import os
import re
import sys

LAYERS = {
    "mesh": 0,
    "panel": 0,
    "maps": 1,
    "fileio": 1,
    "shapes": 1,
    "raster": 2,
    "frame": 3,
    "shell": 4,
}

# The folder, relative to the source root, that may see the platform's own headers.
PLATFORM_DIR = ("shell", "platform")

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")

# Headers of the window system, the desktop libraries and POSIX, by their include names.
PLATFORM_HEADER_PATTERNS = [
    r"SDL2?/.*", r"SDL.*\.h",
    r"gtk/.*", r"gdk/.*", r"gdk-pixbuf/.*", r"glib.*", r"gio/.*", r"gobject/.*",
    r"X11/.*", r"wayland-.*", r"EGL/.*", r"GL/.*", r"GLES\d?/.*", r"xcb/.*",
    r"sys/.*", r"arpa/.*", r"netinet/.*", r"net/.*", r"linux/.*", r"asm/.*", r"bits/.*",
    r"pthread\.h", r"unistd\.h", r"sched\.h", r"fcntl\.h", r"dirent\.h", r"dlfcn\.h",
    r"poll\.h", r"semaphore\.h", r"spawn\.h", r"termios\.h", r"pwd\.h", r"grp\.h",
    r"libgen\.h", r"syslog\.h", r"netdb\.h", r"glob\.h", r"fnmatch\.h", r"mqueue\.h",
    r"aio\.h", r"utime\.h", r"malloc\.h", r"alloca\.h", r"execinfo\.h",
    r"ftw\.h", r"iconv\.h", r"langinfo\.h", r"wordexp\.h", r"ucontext\.h", r"err\.h",
    r"getopt\.h", r"strings\.h", r"png\.h", r"pngconf\.h",
]
PLATFORM_HEADER = re.compile("(?:" + "|".join(PLATFORM_HEADER_PATTERNS) + r")\Z")

# The mesh importers' library headers and the folder whose sources alone may include them.
IMPORTER_HEADER = re.compile(r"(?:tiny_gltf\.h|tiny_obj_loader\.h|meshoptimizer\.h)\Z")
IMPORTER_DIR = "fileio"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def subsystem_of(parts):
    """The subsystem (top-level folder) of a path given as its parts below the root."""
    return parts[0] if len(parts) > 1 else None


def in_platform(parts):
    return tuple(parts[: len(PLATFORM_DIR)]) == PLATFORM_DIR and len(parts) > len(PLATFORM_DIR)


def included_parts(root, file_dir, delimiter, name):
    """The parts below root of the file an include names, or None when it is not in the tree.

    As the compiler does, a quoted name is looked up beside the including file first; a
    name written relative to it ("../frame/x.h") is taken so even when the file is missing.
    Otherwise the name is relative to the root, the include path of every library
    ("mesh/mesh.h"), whether it exists or not."""
    beside = os.path.normpath(os.path.join(file_dir, name))
    if delimiter == '"' and (os.path.isfile(beside) or name.startswith(".")):
        relative = os.path.relpath(beside, root)
    else:
        relative = os.path.normpath(name)
    if relative.startswith("..") or os.path.isabs(relative):
        return None
    return relative.split(os.sep)


def check_file(root, path, problems):
    relative = os.path.relpath(path, root)
    parts = relative.split(os.sep)
    own = subsystem_of(parts)
    platform_file = in_platform(parts)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            delimiter, name = match.groups()
            where = f"{relative}:{number}"
            if not platform_file and PLATFORM_HEADER.match(name):
                problems.append(f"{where}: includes the platform header <{name}>; "
                                "only shell/platform may")
                continue
            if IMPORTER_HEADER.match(os.path.basename(name)) and not (
                    own == IMPORTER_DIR and path.endswith(".cpp")):
                problems.append(f"{where}: includes the importer library header <{name}>; "
                                "only the .cpp files of fileio may")
                continue
            target = included_parts(root, os.path.dirname(path), delimiter, name)
            if target is None or own not in LAYERS:
                continue  # an unknown subsystem is reported once, by its folder
            other = subsystem_of(target)
            if other is None or other == own:
                continue
            if other not in LAYERS:
                continue  # not a folder of the tree (a third-party header)
            if LAYERS[other] > LAYERS[own]:
                problems.append(f"{where}: {own} includes {name} of the higher subsystem "
                                f"{other}")
            elif LAYERS[other] == LAYERS[own]:
                problems.append(f"{where}: {own} includes {name} of {other}, a subsystem "
                                "of its own layer")


def check_tree(root):
    problems = []
    for entry in sorted(os.listdir(root)):
        full = os.path.join(root, entry)
        if os.path.isdir(full) and entry not in LAYERS:
            problems.append(f"{entry}: a subsystem folder with no layer; add it to the "
                            "layers of tools/check_layering.py")
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                check_file(root, os.path.join(folder, name), problems)
    return problems


def main(arguments):
    if len(arguments) != 1 or not os.path.isdir(arguments[0]):
        print("usage: check_layering.py SRC_DIR", file=sys.stderr)
        return 2
    problems = check_tree(arguments[0])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
