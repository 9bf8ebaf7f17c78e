#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

// One device of an inventory, its {n} already filled in.
struct TDeviceSpec {
    // The instrument's list name, as the factory knows it.
    QString instrument;
    // The panel's name; empty: numbered as a load numbers it.
    QString name;
    // Where a listener listens or a client connects from; empty: as the panel does by itself.
    QString address;
    // The panel's own port box; empty: its default.
    QString port;
    // A client's peer, host and port; empty when not given.
    QString peerHost;
    QString peerPort;
    // Control name and text, in the file's order.
    QList<std::pair<QString, QString>> values;
    QStringList ticks;
    QStringList unticks;
    QList<std::pair<QString, QString>> choices;
    // Fault control and its value ("true"/"false" for a tick box).
    QList<std::pair<QString, QString>> faults;
    bool start = false;

    // Where the entry is, for errors: "FILE:LINE: entry N (NAME)".
    QString where;
    // The line of the key that gives each control its value, and of address, port and peer.
    QHash<QString, int> lines;
    QString file;
    QString entry;

    // where, with the line of the key that names the control where the file gives it one.
    QString whereFor(const QString& control) const {
        const int line = lines.value(control);
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(entry) : where;
    }
};

// One of count parts of an inventory, for a ward spread over several processes or machines:
// the file's devices, counted from 0 in file order with the copies of a count: entry one by
// one, go round the shards, device k to shard k mod count.
struct TShard {
    int index = 0;
    int count = 1;

    bool holds(qsizetype device) const { return device % count == index; }
    bool whole() const { return count == 1; }
    // "I/N", I from 0 to N-1; nullopt and error set when the text is not one.
    static std::optional<TShard> parse(const QString& text, QString& error);
};

// What an inventory is checked against besides itself.
struct TInventoryChecks {
    // The instruments that have a simulator.
    QStringList instruments;
    // Instruments that listen, with the port they listen on unless told otherwise.
    QHash<QString, quint16> listenerPorts;
    // Panel names already taken by loaded panels.
    QSet<QString> takenNames;
    // Ports loaded panels listen on, by address ("*" for every address), with the panel's name.
    QHash<std::pair<QString, int>, QString> takenPorts;
    // Whether an address belongs to this machine; every address counts when unset.
    std::function<bool(const QString& address)> isLocal;
    // The open-files limit the devices must fit in (0: not checked), the descriptors open
    // now, and how many the program keeps for itself besides.
    int descriptorLimit = 0;
    int descriptorsInUse = 0;
    int descriptorsKept = 0;
    // The devices read, of the whole file. The file is checked whole all the same, so every
    // shard refuses a wrong file; what only this machine can tell (its addresses, its open
    // files) is checked for the shard's own devices.
    TShard shard;
};

// The inventory file: a YAML list of devices, with defaults and numbered copies,
// turned into one spec per device. Knows no widget, so it is checked whole before
// anything is loaded.
class TInventory {
public:
    // The devices, or every error found (each "FILE:LINE: entry N (NAME): REASON"); never both.
    struct TResult {
        QList<TDeviceSpec> devices;
        QStringList errors;
    };

    static TResult read(const QByteArray& text, const QString& fileName, const TInventoryChecks& checks);
    // Reads the file; its own error when it cannot be read.
    static TResult readFile(const QString& path, const TInventoryChecks& checks);

    // A file's text, read within maxBytes(); a pipe to its end. Any thread.
    struct TText {
        QByteArray text;
        // Set when the file cannot be read or passes the bound.
        QString error;
    };
    static TText readText(const QString& path);

    // "{n}" and "{n:0W}" (n padded with zeros to W digits) replaced by n.
    static QString numbered(const QString& text, int n);
    // 127.0.0.0/8, the wildcard addresses and the addresses of this machine's interfaces.
    static bool isLocalAddress(const QString& address);
    // The fault control a key names: its friendly name ("delay", "reset once") or the control's own.
    static QString faultControl(const QString& key);

    // One entry makes at most this many devices, and a file at most kMaxDevices.
    static constexpr int kMaxCount = 10000;
    static constexpr int kMaxDevices = 20000;
    // A bigger file is refused before it is parsed, never read whole.
    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;
    static void setMaxBytes(qint64 aBytes);
    static qint64 maxBytes();
    // The shard every inventory of this run loads; the program sets it from --shard.
    static void setShard(TShard aShard);
    static TShard shard();

private:
    static std::atomic<qint64> sMaxBytes;
};
