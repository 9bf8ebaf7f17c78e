#pragma once

#include <QString>
#include <QStringList>

#include "lab/inventory.h"

// The program's command line: options taken out ("--name", "--name value" or "--name=value",
// anywhere; "-h" for "--help"; none after "--"), the rest kept as the positional arguments
// the instruments read.
struct TCommandLine {
    QStringList positional;
    bool headless = false;
    bool traffic = false;
    bool list = false;
    bool help = false;
    bool version = false;
    // Empty when not asked for.
    QString junitPath;
    QString capturePath;
    // The control API's port; 0 when it is off.
    quint16 controlPort = 0;
    QString controlAddress = QStringLiteral("127.0.0.1");
    QString controlToken;
    QString controlTokenFile;
    // Serves without a token, on a loopback address only.
    bool controlNoToken = false;
    // Names a client may give as Host besides localhost and the API's address.
    QStringList controlHosts;
    // The part of every inventory this run loads.
    TShard shard;
    // --do actions and the lines of --script files, in the order given.
    QStringList actions;
    // The first fault when the command line cannot be used; the program then stops with status 2.
    // Empty when --help or --version is given, which win over any fault.
    QString error;

    static TCommandLine parse(const QStringList& arguments);
    // The non-comment lines of a script file; error set when it cannot be read.
    static QStringList readScript(const QString& path, QString& error);
};
