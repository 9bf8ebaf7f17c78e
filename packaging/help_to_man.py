#!/usr/bin/env python3
"""Writes the manual page tessaly.1 from what `tessaly --help` prints, so the two never drift.

usage: help_to_man.py EXECUTABLE VERSION README OUTPUT
The help text is "Usage: ..." then sections ("Options:") of entries: a name indented two
blanks and its text indented six.
"""
import os
import re
import subprocess
import sys


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    # Backticks mark literal text in the help; show it in bold.
    text = re.sub(r"`([^`]*)`", r"\\fB\1\\fR", text)
    return "\\&" + text if text.startswith((".", "'")) else text


def summary(readme):
    # The README's first paragraph after the title says what the program is.
    with open(readme, encoding="utf-8") as file:
        paragraphs = [p.strip() for p in file.read().split("\n\n")]
    for paragraph in paragraphs:
        if paragraph and not paragraph.startswith("#"):
            return " ".join(paragraph.split())
    return ""


def main():
    executable, version, readme, output = sys.argv[1:5]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    help_text = subprocess.run([executable, "--help"], env=env, check=True, capture_output=True,
                               text=True, timeout=60).stdout
    lines = [".TH TESSALY 1 \"\" \"tessaly %s\" \"User Commands\"" % version,
             ".SH NAME", "tessaly \\- simulates medical devices toward a middleware"]
    for line in help_text.splitlines():
        if line.startswith("Usage: "):
            lines += [".SH SYNOPSIS", roff(line[len("Usage: "):]), ".SH DESCRIPTION",
                      roff(summary(readme))]
        elif re.fullmatch(r"\S.*:", line):
            lines.append(".SH " + roff(line[:-1].upper()))
        elif line.startswith("      "):
            lines.append(roff(line.strip()))
        elif line.startswith("  "):
            lines += [".TP", "\\fB" + roff(line.strip()) + "\\fR"]
    lines += [".SH SEE ALSO", "/usr/share/doc/tessaly/README.md"]
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
