/*
 * Holds the command-line help and version texts as static tables and renders them as plain text.
 * usage(), arguments(), options() and actions() each build a fresh list on every call. sections()
 * gathers three of those lists with four inline sections, in print order. text() turns the usage
 * lines and all sections into one string. Rows are name and description pairs of literal text, and
 * nothing here checks them against what the options actually do, so they stay accurate only when
 * edited by hand.
 */
#include "app/help_text.h"

// Two synopsis lines, kept apart from the sections. text() prints the first after "Usage: " and
// indents the second under it.
QStringList THelpText::usage() {
    return {
        QStringLiteral("tessaly [INSTRUMENT|debug|copy [ADDRESS [COUNT]]] [OPTION...]"),
        QStringLiteral("tessaly -h|--help|--version"),
    };
}

// Positional words. Each description says which place on the command line the word takes, because
// the names alone do not show it, and the sections list has no column for it.
QList<THelpText::TRow> THelpText::arguments() {
    return {
        {"INSTRUMENT",
         "first argument: opens the first instrument whose name begins with INSTRUMENT (case does not "
         "matter); an edition word in the executable's path wins over it"},
        {"debug",
         "first argument: the eGateway Alarm Channel and the NK Pager Gateway show their debug controls; "
         "load the instrument by hand"},
        {"copy", "first argument: the NK Pager Gateway copies the alarm files it admits to `zephlen/temp`"},
        {"ADDRESS", "second argument: the address WebAlarm opens in the browser"},
        {"COUNT", "third argument: WebAlarm's openings per open phase; 0 when absent or not a number"},
    };
}

// Printed in this order, not sorted, so related options such as the control ones stay together.
// The shard rule works like this: for N = 3, device 4 of a file lands in shard 1 and device 5 in
// shard 2. Counting with each copy of a count entry means an entry with count 3 takes three
// consecutive numbers.
QList<THelpText::TRow> THelpText::options() {
    return {
        {"-h, --help", "prints this text and exits, whatever else is given"},
        {"--version", "prints the version and the licence and exits, whatever else is given"},
        {"--headless",
         "runs without a display. Message boxes are written to stderr as `message: TEXT` and answered with "
         "OK; "
         "errors as `error: TEXT`"},
        {"--traffic",
         "also writes every traffic line to stdout as \"Save as text\" writes it: `DIR: TIME DEVICE PEER "
         "TEXT`"},
        {"--do \"ACTION\"", "(repeatable) runs ACTION once the window is up, as a user's click would"},
        {"--script FILE",
         "runs the lines of FILE as actions, in order with the `--do` ones; `#` starts a comment"},
        {"--devices FILE",
         "loads the devices of the inventory FILE (YAML), as the action `load-devices FILE` in order with "
         "the "
         "other actions"},
        {"--shard I/N",
         "loads shard I (from 0) of N of every inventory: device k of the file, counted from 0 with each "
         "copy of a `count:` entry, is in shard k mod N and keeps the name, address and port the whole file "
         "gives it; the whole file is checked, so every shard refuses a wrong one"},
        {"--list",
         "prints every control of the window and the loaded panels at the end: `NAME KIND VALUE`; without "
         "any action the program exits once it has listed"},
        {"--junit FILE",
         "writes a JUnit XML report with one test case per `expect`, also when the run ends early or by "
         "signal"},
        {"--capture FILE",
         "writes every traffic event as one JSON line: time, panel, instrument, direction, peer, the exact "
         "bytes in Base64 and the printable text"},
        {"--control PORT",
         "serves the HTTP control API on PORT; without a token option it makes a token, writes it to "
         "`$XDG_RUNTIME_DIR/tessaly/control-PORT.token` (readable by the user only) and says so on stderr"},
        {"--control-address ADDRESS",
         "the address the control API listens on; 127.0.0.1 unless given. Any other than a loopback address "
         "needs `--control-token-file` or `--control-token`"},
        {"--control-token TOKEN",
         "every control request must carry `Authorization: Bearer TOKEN`; other users can read a command "
         "line, so prefer `--control-token-file`"},
        {"--control-token-file FILE", "the same with the token on the first line of FILE"},
        {"--control-no-token",
         "serves the control API without a token, on a loopback address only; any local user can then drive "
         "the run"},
        {"--control-host NAME",
         "(repeatable) a name the control API answers to as the request's Host, besides localhost and its "
         "address"},
    };
}

// Each row name shows an action's word and operands as they are written on a --do line or a script
// line. The order is only the display order and has no bearing on how actions are run.
QList<THelpText::TRow> THelpText::actions() {
    return {
        {"load NAME",
         "picks NAME (case does not matter) in the instrument list and presses Load; an unknown name lists "
         "the valid ones"},
        {"load-devices FILE",
         "loads the devices of the inventory FILE and starts those marked so; a wrong file prints each error "
         "with its file, line and entry, and loads nothing"},
        {"set CONTROL TEXT",
         "types TEXT (rest of the line; `\\r`, `\\n`, `\\t`, `\\\\` unescaped) into an edit box, memo or the "
         "edit "
         "field of a drop-down list"},
        {"tick CONTROL", "clicks a check box when it is not ticked"},
        {"untick CONTROL", "clicks a check box when it is ticked"},
        {"choose CONTROL ITEM",
         "picks ITEM (caption or index) in a list or radio group; `choose RADIO` selects a radio button"},
        {"click CONTROL", "clicks a button"},
        {"dismiss [BUTTON]", "answers the newest open message box with BUTTON (default: its OK)"},
        {"start PANEL",
         "starts the panel as its user would (tick Enable, open its port, ...; see the README's \"To start "
         "it\")"},
        {"stop PANEL", "undoes `start PANEL`: closes what it opened and unticks what it ticked"},
        {"file PATH", "the file dialog open now, or else the next one, answers PATH"},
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

// Seven sections in print order. The first three reuse the lists above; the last four are written
// inline, since nothing else builds them. A new section appears in the help just by being added to
// this list.
QList<THelpText::TSection> THelpText::sections() {
    return {
        {QStringLiteral("Arguments"), arguments()},
        {QStringLiteral("Options"), options()},
        {QStringLiteral("Actions"), actions()},
        {QStringLiteral("Exit status"),
         {
             {"0", "all went well"},
             {"1",
              "an error was reported (a port that cannot be listened on, a connection that fails) or an "
              "`expect` was not met"},
             {"2",
              "the command line is wrong, an action cannot run or there is no display without "
              "`--headless`"},
         }},
        {QStringLiteral("Files"),
         {
             {"~/.config/Tessaly/Tessaly.ini", "the settings: window, list sizes, backlog, keys and folders"},
             {"$XDG_RUNTIME_DIR/tessaly/control-PORT.token",
              "the control API's token for a run on PORT, mode 0600 in a folder of mode 0700, removed at "
              "exit; in ~/.local/state/tessaly/ when XDG_RUNTIME_DIR is unset"},
             {"log/",
              "the instruments' traffic logs, below the working folder (below the per-user data "
              "folder when that cannot be written)"},
             {"~/.local/share/tessaly/",
              "the per-user data folder: files that belong beside the executable (the eGateway parameters "
              "`tessaly.ini`, `Kestrelbox.ini`, Cozy Baby's `log/CozyBaby_DD_MM_YYYY.log`) go here when the "
              "executable is installed (below a usr folder, as /usr/bin, or below /opt) or its folder cannot "
              "be written; they are read from beside the executable first"},
         }},
        {QStringLiteral("Environment"),
         {
             {"TESSALY_DRIVE_ROOT",
              "the folder that stands for a Windows drive root (`C:\\`); / unless given"},
             {"QT_QPA_PLATFORM", "the Qt display platform; `--headless` sets it to offscreen"},
         }},
        {QStringLiteral("Examples"),
         {
             {"tessaly ge", "opens GE Carescape B650"},
             {"tessaly --headless --traffic --do \"load BD Alaris Infusion Pump\" --do \"tick cbEnabled\"",
              "serves the pump without a display and prints its traffic"},
             {"tessaly --headless --control=8765 --junit=report.xml",
              "waits for a test lab's requests on port 8765 and reports its expectations; the requests carry "
              "the token from $XDG_RUNTIME_DIR/tessaly/control-8765.token"},
         }},
    };
}

// Builds the whole help in one pass. For example, a section titled "Files" with one row renders as
// a blank line, then "Files:", then two spaces and the row name, then six spaces and its text,
// each on its own line.
QString THelpText::text() {
    // "Usage: " is seven characters, so joining with a newline and seven spaces lines the second
    // synopsis up under the first. The final newline closes the usage block before the first
    // section.
    QString text = QStringLiteral("Usage: ") + usage().join(QStringLiteral("\n       ")) + '\n';
    // Sections come out in sections() order, each set apart by the blank line its heading format
    // starts with.
    for (const TSection& section : sections()) {
        text += QStringLiteral("\n%1:\n").arg(section.title);
        // The name goes on one line and the description on the next, so a long name never pushes
        // its text sideways. No wrapping is done, so a long description prints as one long line.
        for (const TRow& row : section.rows)
            text += QStringLiteral("  %1\n      %2\n").arg(row.name, row.text);
    }
    return text;
}

// Puts the version after the program name on the first line of a fixed three-line notice. Every
// line ends in a newline, like the lines text() produces.
QString THelpText::versionText(const QString& version) {
    return QStringLiteral(
               "tessaly %1\nCopyright 2026 The Tessaly Authors\n"
               "Licensed under the Apache License, Version 2.0: "
               "https://www.apache.org/licenses/LICENSE-2.0\n")
        .arg(version);
}
