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
    return nullptr;
}

}  // namespace

TCommandLine TCommandLine::parse(const QStringList& arguments) {
    TCommandLine line;
    for (qsizetype i = 0; i < arguments.size() && line.error.isEmpty(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith("--")) {
            line.positional << argument;
        } else if (argument == "--headless") {
            line.headless = true;
        } else if (argument == "--traffic") {
            line.traffic = true;
        } else if (argument == "--list") {
            line.list = true;
        } else if (argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (QString* value = textOption(line, argument)) {
            if (i + 1 >= arguments.size())
                line.error = argument + " needs a value";
            else
                *value = arguments.at(++i);
        } else if (argument == "--control") {
            bool ok = false;
            const uint port = i + 1 < arguments.size() ? arguments.at(++i).toUInt(&ok) : 0;
            if (!ok || port == 0 || port > 65535) line.error = "--control needs a port from 1 to 65535";
            line.controlPort = quint16(port);
        } else if (argument == "--do" || argument == "--script") {
            if (i + 1 >= arguments.size()) {
                line.error = argument + " needs a value";
            } else if (argument == "--do") {
                line.actions << arguments.at(++i);
            } else {
                line.actions << readScript(arguments.at(++i), line.error);
            }
        } else {
            line.error = "unknown option " + argument;
        }
    }
    if (line.error.isEmpty() && QHostAddress(line.controlAddress).isNull())
        line.error = "--control-address needs an IP address: " + line.controlAddress;
    return line;
}

QStringList TCommandLine::readScript(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read script %1: %2").arg(path, file.errorString());
        return {};
    }
    QStringList actions;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Only the line end goes: blanks at the end may belong to a "set" text.
        QString action = QString::fromUtf8(raw);
        if (action.endsWith('\r')) action.chop(1);
        const QString bare = action.trimmed();
        if (!bare.isEmpty() && !bare.startsWith('#')) actions << action;
    }
    return actions;
}
