/*
 * Turns the argument list into a TCommandLine in one pass. Each argument starting with "--" (or
 * "-h") is looked up first as a flag, then as an option that takes a value; everything else is
 * positional. Value options either store their text directly or are checked and converted. --do,
 * --devices and --script all append to the one actions list, in command-line order. Once the pass
 * is done, the control options are checked against each other and against the address. A fault
 * never stops parsing, and only the first one is kept.
 */
#include "app/command_line.h"

#include <QFile>
#include <QHostAddress>

namespace {

// The options that take a value, and where it goes.
QString* textOption(TCommandLine& line, const QString& option) {
    if (option == "--junit") return &line.junitPath;
    if (option == "--capture") return &line.capturePath;
    if (option == "--control-address") return &line.controlAddress;
    if (option == "--control-token") return &line.controlToken;
    if (option == "--control-token-file") return &line.controlTokenFile;
    return nullptr;
}

// --script is the only option that reaches applyValue's last branch. An option added here without
// its own branch there would be read as a script path.
bool takesValue(TCommandLine& line, const QString& option) {
    return textOption(line, option) || option == "--control" || option == "--do" || option == "--script" ||
           option == "--devices" || option == "--control-host" || option == "--shard";
}

// The on/off options, and where they go.
bool* flagOption(TCommandLine& line, const QString& option) {
    if (option == "--headless") return &line.headless;
    if (option == "--traffic") return &line.traffic;
    if (option == "--list") return &line.list;
    if (option == "--help" || option == "-h") return &line.help;
    if (option == "--version") return &line.version;
    if (option == "--control-no-token") return &line.controlNoToken;
    return nullptr;
}

// Puts the value of an option that takes one; returns the error, empty when none.
QString applyValue(TCommandLine& line, const QString& option, const QString& value) {
    if (QString* text = textOption(line, option)) {
        *text = value;
    } else if (option == "--control") {
        bool ok = false;
        const uint port = value.toUInt(&ok);
        // ok is false for text such as "80x". A parsed 0 or anything above 65535 is refused by
        // range.
        if (!ok || port == 0 || port > 65535) return QStringLiteral("--control needs a port from 1 to 65535");
        line.controlPort = quint16(port);
    } else if (option == "--do") {
        line.actions << value;
    } else if (option == "--control-host") {
        line.controlHosts << value;
    } else if (option == "--shard") {
        QString error;
        // An invalid shard leaves line.shard unchanged and returns the error text from
        // TShard::parse.
        if (const std::optional<TShard> shard = TShard::parse(value, error)) line.shard = *shard;
        return error;
    } else if (option == "--devices") {
        // --devices FILE becomes a load-devices action, so it runs in its place among the --do and
        // --script actions.
        line.actions << "load-devices " + value;
    } else {
        QString error;
        // A script that cannot be read adds no actions and returns its error.
        line.actions << TCommandLine::readScript(value, error);
        return error;
    }
    return {};
}

}  // namespace

TCommandLine TCommandLine::parse(const QStringList& arguments) {
    TCommandLine line;
    // The first fault is kept, but reading goes on: --help and --version win over any fault.
    const auto fault = [&line](const QString& error) {
        if (line.error.isEmpty()) line.error = error;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // After the first "--", every argument is positional, a second "--" included. A lone "-x"
        // other than "-h" is positional too.
        if (optionsEnded || (!argument.startsWith("--") && argument != "-h")) {
            line.positional << argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const qsizetype equals = argument.indexOf('=');
        // For "--capture=a=b", option is "--capture" and the value is "a=b": only the first "="
        // splits.
        const QString option = equals < 0 ? argument : argument.left(equals);
        if (bool* flag = flagOption(line, option)) {
            if (equals < 0)
                *flag = true;
            else
                fault(option + " takes no value");
        } else if (takesValue(line, option)) {
            // An inline value wins. Otherwise the next argument is used even when it looks like an
            // option: "--do --list" makes "--list" an action.
            if (equals >= 0)
                fault(applyValue(line, option, argument.mid(equals + 1)));
            else if (i + 1 >= arguments.size())
                fault(option == "--control" ? QStringLiteral("--control needs a port from 1 to 65535")
                                            : option + " needs a value");
            else
                fault(applyValue(line, option, arguments.at(++i)));
        } else {
            fault("unknown option " + option);
        }
    }
    const QHostAddress controlAddress(line.controlAddress);
    // Checked even when the control API is off, so a bad --control-address always faults. An empty
    // address is null as well.
    if (controlAddress.isNull()) fault("--control-address needs an IP address: " + line.controlAddress);
    const bool tokenGiven = !line.controlToken.isEmpty() || !line.controlTokenFile.isEmpty();
    if (!line.controlToken.isEmpty() && !line.controlTokenFile.isEmpty())
        fault(QStringLiteral("--control-token and --control-token-file exclude each other"));
    if (line.controlNoToken && tokenGiven)
        fault(QStringLiteral("--control-no-token excludes --control-token and --control-token-file"));
    // Only a client on this machine can read the token file the program writes.
    if (line.controlPort != 0 && !controlAddress.isNull() && !controlAddress.isLoopback()) {
        if (line.controlNoToken)
            fault(QStringLiteral("--control-no-token needs a loopback address; %1 is reachable from other "
                                 "machines")
                      .arg(line.controlAddress));
        else if (!tokenGiven)
            fault(QStringLiteral("the control API on %1 needs a token: give --control-token-file FILE (or "
                                 "--control-token TOKEN)")
                      .arg(line.controlAddress));
    }
    // Clearing at the very end lets every check run and still lets --help or --version win.
    if (line.help || line.version) line.error.clear();
    return line;
}

QStringList TCommandLine::readScript(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read script %1: %2").arg(path, file.errorString());
        return {};
    }
    QStringList actions;
    // Splits on "\n" only. A final newline leaves an empty last piece, which the blank test drops.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Only the line end goes: blanks at the end may belong to a "set" text.
        QString action = QString::fromUtf8(raw);
        if (action.endsWith('\r')) action.chop(1);
        const QString bare = action.trimmed();
        // The tests look at the trimmed text, so an indented "#" line is a comment and a line of
        // spaces is blank.
        if (!bare.isEmpty() && !bare.startsWith('#')) actions << action;
    }
    return actions;
}
