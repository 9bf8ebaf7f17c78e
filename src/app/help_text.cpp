#include "app/help_text.h"

QList<THelpText::TRow> THelpText::options() {
    return {
        {"--help", "prints this text and exits"},
        {"--version", "prints the version and exits"},
        {"--headless",
         "runs without a display. Message boxes are written to stderr as `message: TEXT` and answered with "
         "OK; "
         "errors as `error: TEXT`"},
        {"--traffic", "also writes every traffic-pane line to stdout, as it appears in the pane"},
        {"--do \"ACTION\"", "(repeatable) runs ACTION once the window is up, as a user's click would"},
        {"--script FILE",
         "runs the lines of FILE as actions, in order with the `--do` ones; `#` starts a comment"},
        {"--list",
         "prints every control of the window and the loaded panels at the end: `NAME KIND VALUE`; without "
         "any action the program exits once it has listed"},
        {"--junit FILE",
         "writes a JUnit XML report with one test case per `expect`, also when the run ends early or by "
         "signal"},
        {"--capture FILE",
         "writes every traffic event as one JSON line: time, panel, direction, peer, the exact bytes in "
         "Base64 "
         "and the printable text"},
        {"--control PORT", "serves the HTTP control API on PORT"},
        {"--control-address ADDRESS", "the address the control API listens on; 127.0.0.1 unless given"},
        {"--control-token TOKEN", "every control request must carry `Authorization: Bearer TOKEN`"},
    };
}

QList<THelpText::TRow> THelpText::actions() {
    return {
        {"load NAME",
         "picks NAME (case does not matter) in the instrument list and presses Load; an unknown name lists "
         "the valid ones"},
        {"set CONTROL TEXT",
         "types TEXT (rest of the line; `\\r`, `\\n`, `\\t`, `\\\\` unescaped) into an edit box, memo or the "
         "edit "
         "field of a drop-down list"},
        {"tick CONTROL", "clicks a check box when it is not ticked"},
        {"untick CONTROL", "clicks a check box when it is ticked"},
        {"choose CONTROL ITEM",
         "picks ITEM (caption or index) in a list or radio group; `choose RADIO` selects a radio button"},
        {"click CONTROL", "clicks a button"},
        {"file PATH", "the next file-open dialog answers PATH"},
        {"wait MS", "lets the program run for MS milliseconds"},
        {"dump CONTROL",
         "prints the control's text, each line prefixed `CONTROL: `; `dump Memo1` prints the traffic pane's "
         "lines"},
        {"grab FILE", "saves a picture of the window as PNG"},
        {"expect [PANEL] DIRECTION REGEX [within MS]",
         "waits until a traffic line of DIRECTION (`RX` or `TX`), from PANEL or any panel, matches REGEX (in "
         "double quotes when it holds blanks); default 5000 ms. Unmet: `failed: ...` and status 1"},
        {"quit", "closes the window"},
    };
}

QString THelpText::text() {
    QString text = QStringLiteral("Usage: tessaly [POSITIONAL...] [OPTION...]\n\nOptions:\n");
    for (const TRow& row : options()) text += QStringLiteral("  %1\n      %2\n").arg(row.name, row.text);
    text += QStringLiteral("\nActions:\n");
    for (const TRow& row : actions()) text += QStringLiteral("  %1\n      %2\n").arg(row.name, row.text);
    return text;
}
