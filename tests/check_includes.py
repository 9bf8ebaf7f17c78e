#!/usr/bin/env python3
"""Fails when a source folder includes one it must not: the folders' includes run one way."""
import pathlib
import re
import sys

# What each folder may include besides itself.
ALLOWED = {
    "platform": set(),
    "core": {"platform"},
    "hl7": {"platform", "core"},
    "paging": {"platform", "core"},
    "devices": {"platform", "core"},
    "replay": {"platform", "core"},
    "window": {"platform", "core"},
    "lab": {"platform", "core", "window"},
    "app": {"platform", "core", "window", "lab", "hl7", "paging", "devices", "replay"},
}

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
include = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/', re.MULTILINE)
faults = []
for folder in sorted(p for p in src.iterdir() if p.is_dir()):
    if folder.name not in ALLOWED:
        faults.append(f"{folder.name}: a folder without a place in the order")
        continue
    for source in sorted(folder.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        for target in include.findall(source.read_text(encoding="utf-8")):
            if target != folder.name and target not in ALLOWED[folder.name]:
                faults.append(f"{source.relative_to(src)}: includes {target}/")
if faults:
    print("\n".join(faults))
sys.exit(1 if faults else 0)
