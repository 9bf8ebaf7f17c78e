#!/usr/bin/env python3
"""Writes the manual page tessaly.1 from what `tessaly --help` prints, so the two never drift.

usage: help_to_man.py EXECUTABLE VERSION DATE README OUTPUT
The help text is "Usage: " with its lines, then sections ("Options:") of entries: a name
indented two blanks and its text indented six.
"""
import os
import re
import subprocess
import sys

# The help's section titles as the manual page names them.
TITLES = {"Arguments": "ARGUMENTS", "Exit status": "EXIT STATUS"}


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


def page(help_text, version, date, description):
    lines = ['.TH TESSALY 1 "%s" "tessaly %s" "User Commands"' % (date, version),
             ".SH NAME", "tessaly \\- simulates medical devices toward a middleware"]
    usage = []
    for line in help_text.splitlines():
        if line.startswith("Usage: "):
            usage.append(line[len("Usage: "):])
        elif usage and line.startswith("       "):
            usage.append(line.strip())
        elif re.fullmatch(r"\S.*:", line):
            if usage:
                lines.append(".SH SYNOPSIS")
                for entry in usage:
                    lines += [".br", roff(entry)]
                lines += [".SH DESCRIPTION", roff(description)]
                usage = None
            title = line[:-1]
            lines.append(".SH " + TITLES.get(title, title.upper()))
        elif line.startswith("      "):
            lines.append(roff(line.strip()))
        elif line.startswith("  "):
            lines += [".TP", "\\fB" + roff(line.strip()) + "\\fR"]
    lines += [".SH SEE ALSO", "/usr/share/doc/tessaly/README.md"]
    return "\n".join(lines) + "\n"


def main():
    executable, version, date, readme, output = sys.argv[1:6]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    help_text = subprocess.run([executable, "--help"], env=env, check=True, capture_output=True,
                               text=True, timeout=60).stdout
    text = page(help_text, version, date, summary(readme))
    if "`" in text:
        sys.exit("help_to_man.py: a backtick would print literally: unmatched in --help")
    with open(output, "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    main()
