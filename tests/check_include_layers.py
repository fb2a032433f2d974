#!/usr/bin/env python3
"""Every include arrow points down: each folder may include only from itself
and the folders listed for it below. A quoted include is looked up by name
among the tree's headers; it fails when the header lies in no folder the
including file may use.
    check_include_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

PLUGINS = ["iris", "greymatte", "glowfade", "mixfade", "scatter"]
FRAME = ["frame", "host_interface", "simd"]
MAY_USE = {
    "simd": ["simd"],
    "host_interface": ["host_interface", "simd"],
    "image_files": ["image_files"],
    "frame": FRAME,
    "harness": ["harness", "host_interface", "image_files", "simd"],
    "frei0r": ["frei0r", "image_files"] + PLUGINS + FRAME,
    "bench": ["bench", "image_files", "harness"] + PLUGINS + FRAME,
}
for plugin in PLUGINS:
    MAY_USE[plugin] = [plugin] + FRAME

root = pathlib.Path(sys.argv[1]).resolve()
headers = {}
for path in root.rglob("*.h"):
    relative = path.relative_to(root)
    if relative.parts[0] in ("build", ".git"):
        continue
    headers.setdefault(path.name, []).append(relative.parts[0])

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
failures = 0
for folder, allowed in sorted(MAY_USE.items()):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc"):
            continue
        for name in include.findall(path.read_text(errors="replace")):
            found = headers.get(pathlib.PurePath(name).name, [])
            if not any(place in allowed for place in found):
                print(f"{path.relative_to(root)}: includes \"{name}\" from {', '.join(found) or 'nowhere'}; "
                      f"{folder}/ may include only from {', '.join(allowed)}")
                failures += 1
sys.exit(1 if failures else 0)
