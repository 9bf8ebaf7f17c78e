/*
 * Reads a YAML inventory into a list of TDeviceSpec or a list of errors, never both. TReader first
 * checks that the bytes are UTF-8 and loads the YAML, then takes the defaults: and devices: keys.
 * For each entry it merges the defaults under the entry's own keys and expands count copies,
 * filling the {n} placeholders. Each copy's name, address, port and peer are checked against
 * earlier copies and against the loaded state in TInventoryChecks. After all entries it checks the
 * open-file limit and, for a partial shard, keeps only that shard's devices; the byte bound and
 * the shard are process-wide settings held in an atomic and behind a mutex.
 */
#include "lab/inventory.h"

#include <yaml-cpp/yaml.h>

#include <sys/stat.h>

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "window/panel_names.h"

namespace {

// Errors beyond this many are counted, not listed: one mistake in a count entry repeats.
constexpr int kMaxErrors = 50;

// The only keys an entry or defaults: may hold; fields() reports any other key.
const QStringList kEntryKeys = {"instrument", "name", "count",  "address", "port",   "peer",
                                "set",        "tick", "untick", "choose",  "faults", "start"};

// A node's line, counted from 1; 0 when the node has none.
int lineOf(const YAML::Node& node) {
    // Marks count from 0 and are negative for a node without a position, hence the +1 and the 0.
    const int line = node.Mark().line;
    return line >= 0 ? line + 1 : 0;
}

QString text(const YAML::Node& node) {
    return QString::fromStdString(node.Scalar());
}

// The first {n...} that numbered() would leave as it is, as a typo of {n} or {n:0W};
// empty when there is none. Other braces (a GUID's) are text.
QString badPlaceholder(const QString& aText) {
    // The first pattern catches any brace that opens with n or N, blanks allowed, up to its close.
    // The second narrows it to exactly {n} or {n:0W} with W from 1 to 20, the forms numbered()
    // replaces. Example: {N} and {n:5} are reported, while {n:05} is not.
    static const QRegularExpression candidate(QStringLiteral("\\{\\s*[nN]\\s*(:[^{}]*)?\\}"));
    static const QRegularExpression valid(QStringLiteral("^\\{n(:0([1-9]|1[0-9]|20))?\\}$"));
    for (auto match = candidate.globalMatch(aText); match.hasNext();) {
        const QString found = match.next().captured();
        if (!valid.match(found).hasMatch()) return found;
    }
    return {};
}

// Where the first byte that is not UTF-8 stands; -1 when every byte is.
qsizetype firstBadUtf8(const QByteArray& aText) {
    // Decodes each sequence by its lead byte and rejects a truncated sequence, an overlong form (a
    // code below minimum), a value past U+10FFFF, and a surrogate. Example: C0 80 decodes to 0,
    // which is under the minimum 0x80, so the index of C0 is returned.
    const auto* bytes = reinterpret_cast<const unsigned char*>(aText.constData());
    const qsizetype size = aText.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        int more = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, minimum = 0x10000, code = lead & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            // A missing byte or a byte that is not a continuation marks the lead byte as the bad
            // place.
            if (i + k >= size || (bytes[i + k] & 0xC0) != 0x80) return i;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += more + 1;
    }
    return -1;
}

// An entry or the defaults, each key with the node that gives it.
struct TFields {
    std::map<QString, YAML::Node> nodes;
    // The map's own line, used for an error about a key the map lacks (see keyLine).
    int line = 0;
};

// Gathers each error once and caps the list at kMaxErrors, counting the rest instead of listing
// them.
struct TErrors {
    QStringList list;
    int dropped = 0;
    // Formats the line as FILE:LINE: ENTRY: REASON.
    void add(const QString& aWhere, int aLine, const QString& aReason, const QString& aEntry) {
        add(QStringLiteral("%1:%2: %3: %4").arg(aWhere).arg(aLine).arg(aEntry, aReason));
    }
    void add(const QString& line) {
        // The copies of a count: entry repeat one mistake word for word.
        if (list.contains(line)) return;
        // Past the cap only a count is kept; result() appends it as one closing line.
        if (list.size() >= kMaxErrors) {
            ++dropped;
            return;
        }
        list << line;
    }
};

// One pass over one file. TInventory::read makes a fresh TReader for each call, since names, ports
// and errors gather in its members.
class TReader {
public:
    TReader(const QString& aFile, const TInventoryChecks& aChecks) : fFile(aFile), fChecks(aChecks) {}

    TInventory::TResult read(const QByteArray& aText) {
        // The bad byte's line is the number of newlines before it plus one.
        if (const qsizetype bad = firstBadUtf8(aText); bad >= 0) {
            fErrors.add(fFile, int(aText.left(bad).count('\n')) + 1,
                        QStringLiteral("bytes that are not UTF-8"), QStringLiteral("file"));
            return result();
        }
        YAML::Node root;
        try {
            root = YAML::Load(aText.toStdString());
        } catch (const YAML::Exception& error) {
            // A parse error carries the zero-based mark, hence the +1.
            fErrors.add(fFile, error.mark.line + 1, QString::fromStdString(error.msg),
                        QStringLiteral("file"));
            return result();
        }
        if (!root.IsMap()) {
            fErrors.add(fFile, std::max(1, lineOf(root)), QStringLiteral("needs a devices: list"),
                        QStringLiteral("file"));
            return result();
        }
        TFields defaults;
        YAML::Node devices;
        for (const auto& item : root) {
            const QString key = item.first.IsScalar() ? text(item.first) : QString();
            if (key == "defaults") {
                // A defaults: value that is not a map stops the read at once, since every entry
                // would inherit it.
                if (!fields(item.second, QStringLiteral("defaults"), defaults)) return result();
                // The error is recorded but the read goes on, so a name or count given here would
                // still merge into each entry.
                if (defaults.nodes.count("name") || defaults.nodes.count("count"))
                    fErrors.add(fFile, lineOf(item.second),
                                QStringLiteral("name and count belong to an entry"),
                                QStringLiteral("defaults"));
            } else if (key == "devices") {
                devices = item.second;
            } else {
                fErrors.add(fFile, lineOf(item.first), "unknown key " + key + "; known: defaults, devices",
                            QStringLiteral("file"));
            }
        }
        if (!devices.IsDefined() || !devices.IsSequence()) {
            fErrors.add(fFile, devices.IsDefined() ? lineOf(devices) : 1,
                        QStringLiteral("needs a devices: list"), QStringLiteral("file"));
            return result();
        }
        int index = 0;
        // Entries are numbered from 1 in file order; an entry that is not a map is reported and
        // skipped.
        for (const YAML::Node& entry : devices) {
            ++index;
            TFields fields;
            const QString label = QStringLiteral("entry %1").arg(index);
            if (!this->fields(entry, label, fields)) continue;
            // Defaults fill only the keys an entry lacks. An entry's own key wins even when its
            // value is empty, which scalar() then treats as unset.
            for (const auto& [key, node] : defaults.nodes)
                if (!fields.nodes.count(key)) fields.nodes[key] = node;
            expand(fields, index);
            // Checked once per entry, after that entry's copies are added, so the error lands on
            // the entry that crossed the bound.
            if (fDevices.size() > TInventory::kMaxDevices) {
                fErrors.add(fFile, fields.line,
                            QStringLiteral("more than %1 devices in one file").arg(TInventory::kMaxDevices),
                            label);
                break;
            }
        }
        checkDescriptors();
        // Sharding runs only on a file without errors, because the names it hands out depend on
        // every device before.
        if (!fChecks.shard.whole() && fErrors.list.isEmpty()) takeShard();
        return result();
    }

private:
    // The shard's devices, each unnamed one with the name a load of the whole file gives it.
    void takeShard() {
        // Starts from the names of the loaded panels. Each device, kept or not, then takes its
        // name in file order, so every shard names its devices just as a full load would.
        QSet<QString> taken = fChecks.takenNames;
        QList<TDeviceSpec> kept;
        for (qsizetype k = 0; k < fDevices.size(); ++k) {
            TDeviceSpec& device = fDevices[k];
            if (device.name.isEmpty()) {
                // A panel starts with its instrument's name, blanks left out.
                device.name =
                    TPanelNames::next(QString(device.instrument).remove(' '), [&taken](const QString& name) {
                        return taken.contains(name);
                    }).name;
            } else if (taken.contains(device.name)) {
                // The whole file would stop at it: so does every shard.
                fErrors.add(device.where + ": name " + device.name +
                            " is taken by an unnamed device before it");
                continue;
            }
            taken.insert(device.name);
            // k is the device's place in the whole file; holds() decides whether this shard keeps
            // it.
            if (fChecks.shard.holds(k)) kept << device;
        }
        fDevices = std::move(kept);
    }

    // Each device that starts holds a descriptor at once: its listening socket or its
    // connection. A ward that cannot have them is refused before any of it loads.
    void checkDescriptors() {
        // Skipped when no limit is known or when the file already has errors.
        if (fChecks.descriptorLimit <= 0 || !fErrors.list.isEmpty()) return;
        qint64 starting = 0;
        for (qsizetype k = 0; k < fDevices.size(); ++k)
            if (fDevices.at(k).start && fChecks.shard.holds(k)) ++starting;
        // Example: 10 starting devices, 40 descriptors open now and 64 kept make 114, which is
        // refused under a limit of 100.
        const qint64 needed = starting + fChecks.descriptorsInUse + fChecks.descriptorsKept;
        if (needed <= fChecks.descriptorLimit) return;
        // Appended directly instead of through add(), so it is never removed as a duplicate or
        // dropped by the cap.
        fErrors.list << QStringLiteral(
                            "%1: the devices need %2 open files (%3 that start, %4 open now, %5 kept for "
                            "the program), more than the limit of %6")
                            .arg(fFile)
                            .arg(needed)
                            .arg(starting)
                            .arg(fChecks.descriptorsInUse)
                            .arg(fChecks.descriptorsKept)
                            .arg(fChecks.descriptorLimit);
    }

    TInventory::TResult result() {
        TInventory::TResult done;
        if (fErrors.dropped > 0)
            fErrors.list << QStringLiteral("... and %1 more errors").arg(fErrors.dropped);
        // Devices reach the caller only when no error at all was found.
        if (fErrors.list.isEmpty())
            done.devices = std::move(fDevices);
        else
            done.errors = std::move(fErrors.list);
        return done;
    }

    // The keys of an entry or of the defaults; false when it is no map.
    bool fields(const YAML::Node& aNode, const QString& aLabel, TFields& aFields) {
        // The map's own line, at least 1, anchors the errors for keys it lacks.
        aFields.line = std::max(1, lineOf(aNode));
        if (!aNode.IsMap()) {
            fErrors.add(fFile, aFields.line, QStringLiteral("needs keys such as instrument: and name:"),
                        aLabel);
            return false;
        }
        for (const auto& item : aNode) {
            const QString key = item.first.IsScalar() ? text(item.first) : QString();
            // An unknown key is reported and skipped, but the rest of the map is still read.
            if (!kEntryKeys.contains(key)) {
                fErrors.add(fFile, lineOf(item.first),
                            "unknown key " + key + "; known: " + kEntryKeys.join(", "), aLabel);
                continue;
            }
            aFields.nodes[key] = item.second;
        }
        return true;
    }

    std::optional<QString> scalar(const TFields& aFields, const char* aKey, const QString& aLabel) {
        const auto found = aFields.nodes.find(QLatin1String(aKey));
        // A missing key and a key with no value both count as unset.
        if (found == aFields.nodes.end() || found->second.IsNull()) return std::nullopt;
        if (!found->second.IsScalar()) {
            fErrors.add(fFile, lineOf(found->second), QStringLiteral("%1 needs one value").arg(aKey), aLabel);
            return std::nullopt;
        }
        return text(found->second);
    }

    // The line of the key's value, or the map's own line when the key is missing.
    int keyLine(const TFields& aFields, const char* aKey) {
        const auto found = aFields.nodes.find(QLatin1String(aKey));
        if (found == aFields.nodes.end()) return aFields.line;
        return std::max(1, lineOf(found->second));
    }

    // A map of control to value; errors for anything else.
    QList<std::pair<QString, QString>> pairs(const TFields& aFields, const char* aKey, const QString& aLabel,
                                             QHash<QString, int>& aLines) {
        QList<std::pair<QString, QString>> list;
        const auto found = aFields.nodes.find(QLatin1String(aKey));
        if (found == aFields.nodes.end() || found->second.IsNull()) return list;
        if (!found->second.IsMap()) {
            fErrors.add(fFile, lineOf(found->second),
                        QStringLiteral("%1 needs control: value lines").arg(aKey), aLabel);
            return list;
        }
        for (const auto& item : found->second) {
            // A null value is allowed and becomes empty text.
            if (!item.first.IsScalar() || !(item.second.IsScalar() || item.second.IsNull())) {
                fErrors.add(fFile, lineOf(item.first),
                            QStringLiteral("%1 needs control: value lines").arg(aKey), aLabel);
                continue;
            }
            const QString value = item.second.IsNull() ? QString() : text(item.second);
            if (const QString bad = badPlaceholder(value); !bad.isEmpty())
                fErrors.add(fFile, lineOf(item.second),
                            QStringLiteral("%1 %2: %3 is no placeholder; write {n} or {n:0W}")
                                .arg(aKey, text(item.first), bad),
                            aLabel);
            list.append({text(item.first), value});
            // Each control's line goes into aLines, which expand() stores as the device's lines.
            aLines.insert(text(item.first), lineOf(item.first));
        }
        return list;
    }

    // One control name or a list of them.
    QStringList names(const TFields& aFields, const char* aKey, const QString& aLabel,
                      QHash<QString, int>& aLines) {
        QStringList list;
        const auto found = aFields.nodes.find(QLatin1String(aKey));
        if (found == aFields.nodes.end() || found->second.IsNull()) return list;
        // A single name may be given as one scalar. A sequence may mix good names with bad items,
        // and each bad item is reported.
        if (found->second.IsScalar()) {
            aLines.insert(text(found->second), lineOf(found->second));
            return {text(found->second)};
        }
        if (found->second.IsSequence())
            for (const YAML::Node& item : found->second) {
                if (item.IsScalar()) {
                    list << text(item);
                    aLines.insert(text(item), lineOf(item));
                } else
                    fErrors.add(fFile, lineOf(item), QStringLiteral("%1 needs control names").arg(aKey),
                                aLabel);
            }
        else
            fErrors.add(fFile, lineOf(found->second), QStringLiteral("%1 needs control names").arg(aKey),
                        aLabel);
        return list;
    }

    // The entry's devices, checked one by one.
    void expand(const TFields& aFields, int aIndex) {
        const QString label = QStringLiteral("entry %1").arg(aIndex);
        // Counts the errors so far, dropped ones included, so that any new error from this entry
        // is noticed below even after the cap is reached.
        const int errorsBefore = int(fErrors.list.size()) + fErrors.dropped;
        const std::optional<QString> instrumentText = scalar(aFields, "instrument", label);
        QString instrument;
        if (!instrumentText) {
            fErrors.add(fFile, aFields.line, QStringLiteral("needs instrument:"), label);
        } else {
            // The instrument is matched without regard to case or surrounding blanks and is stored
            // in its known spelling.
            for (const QString& known : fChecks.instruments)
                if (known.compare(instrumentText->trimmed(), Qt::CaseInsensitive) == 0) instrument = known;
            if (instrument.isEmpty())
                fErrors.add(
                    fFile, keyLine(aFields, "instrument"),
                    "unknown instrument " + *instrumentText + "; valid: " + fChecks.instruments.join(", "),
                    label);
        }
        int count = 1;
        if (const std::optional<QString> countText = scalar(aFields, "count", label)) {
            bool ok = false;
            count = countText->toInt(&ok);
            if (!ok || count < 1 || count > TInventory::kMaxCount) {
                fErrors.add(fFile, keyLine(aFields, "count"),
                            QStringLiteral("count needs a number from 1 to %1").arg(TInventory::kMaxCount),
                            label);
                // A bad count leaves no copies; the error check below returns before expanding in
                // any case.
                count = 0;
            }
        }
        bool start = false;
        if (const auto found = aFields.nodes.find(QStringLiteral("start")); found != aFields.nodes.end()) {
            try {
                // as<bool>() throws when the value is not a boolean it accepts.
                start = found->second.as<bool>();
            } catch (const YAML::Exception&) {
                fErrors.add(fFile, keyLine(aFields, "start"), QStringLiteral("start needs true or false"),
                            label);
            }
        }
        const QString name = scalar(aFields, "name", label).value_or(QString());
        const QString address = scalar(aFields, "address", label).value_or(QString());
        const QString port = scalar(aFields, "port", label).value_or(QString());
        const QString peer = scalar(aFields, "peer", label).value_or(QString());
        // Placeholders in name, address, port and peer are checked once for the entry, not once
        // per copy.
        for (const auto& [key, value] : {std::pair<const char*, const QString&>{"name", name},
                                         {"address", address},
                                         {"port", port},
                                         {"peer", peer}})
            if (const QString bad = badPlaceholder(value); !bad.isEmpty())
                fErrors.add(fFile, keyLine(aFields, key),
                            QStringLiteral("%1: %2 is no placeholder; write {n} or {n:0W}").arg(key, bad),
                            label);
        QHash<QString, int> lines;
        for (const char* key : {"address", "port", "peer"})
            if (aFields.nodes.count(QLatin1String(key)))
                lines.insert(QLatin1String(key), keyLine(aFields, key));
        const auto values = pairs(aFields, "set", label, lines);
        const auto choices = pairs(aFields, "choose", label, lines);
        QHash<QString, int> faultLines;
        const auto faults = pairs(aFields, "faults", label, faultLines);
        // Fault lines are stored under their control names, the same names device.faults holds.
        for (auto line = faultLines.cbegin(); line != faultLines.cend(); ++line)
            lines.insert(TInventory::faultControl(line.key()), *line);
        const QStringList ticks = names(aFields, "tick", label, lines);
        const QStringList unticks = names(aFields, "untick", label, lines);
        for (const auto& [key, value] : faults)
            if (TInventory::faultControl(key).isEmpty())
                fErrors.add(fFile, keyLine(aFields, "faults"), "unknown fault " + key, label);
        // The entry itself is wrong: its copies would only repeat it.
        if (int(fErrors.list.size()) + fErrors.dropped > errorsBefore) return;

        for (int n = 1; n <= count; ++n) {
            TDeviceSpec device;
            device.instrument = instrument;
            // Each copy gets its own number in every placeholder. Example: name Meter{n:02} with
            // count 3 gives Meter01, Meter02 and Meter03.
            device.name = TInventory::numbered(name, n).trimmed();
            device.address = TInventory::numbered(address, n).trimmed();
            device.port = TInventory::numbered(port, n).trimmed();
            for (const auto& [control, value] : values)
                device.values.append({control, TInventory::numbered(value, n)});
            for (const auto& [control, item] : choices)
                device.choices.append({control, TInventory::numbered(item, n)});
            for (const auto& [key, value] : faults)
                device.faults.append({TInventory::faultControl(key), TInventory::numbered(value, n)});
            device.ticks = ticks;
            device.unticks = unticks;
            device.start = start;
            QString entry = label;
            // The label names the device, or gives its copy number when the device is unnamed,
            // e.g. entry 2 (copy 3).
            if (!device.name.isEmpty())
                entry += " (" + device.name + ")";
            else if (count > 1)
                entry += QStringLiteral(" (copy %1)").arg(n);
            device.where = QStringLiteral("%1:%2: %3").arg(fFile).arg(aFields.line).arg(entry);
            device.file = fFile;
            device.entry = entry;
            device.lines = lines;
            // A copy that fails its checks is left out, yet fSeen still counts it, so shard
            // positions follow the file.
            if (check(device, TInventory::numbered(peer, n).trimmed(), aFields, entry)) fDevices << device;
            ++fSeen;
            // Stops the entry's remaining copies once the error list is full.
            if (fErrors.list.size() >= kMaxErrors) return;
        }
    }

    // Checks one copy and fills in its peerHost and peerPort. Every rule that fails is reported,
    // and any failure keeps the copy out.
    bool check(TDeviceSpec& aDevice, const QString& aPeer, const TFields& aFields, const QString& aEntry) {
        bool good = true;
        const auto fail = [&](const char* aKey, const QString& aReason) {
            fErrors.add(fFile, keyLine(aFields, aKey), aReason, aEntry);
            good = false;
        };
        static const QRegularExpression validName(QStringLiteral("^[A-Za-z0-9_-]+$"));
        // A name is checked against the loaded panels first, then against earlier devices in this
        // file; the first device to use a name claims it with its place.
        if (!aDevice.name.isEmpty()) {
            if (!validName.match(aDevice.name).hasMatch())
                fail("name", "name " + aDevice.name + " may hold only letters, digits, _ and -");
            else if (fChecks.takenNames.contains(aDevice.name))
                fail("name", "name " + aDevice.name + " is taken by a loaded panel");
            else if (const auto taken = fNames.constFind(aDevice.name); taken != fNames.cend())
                fail("name", "duplicate name " + aDevice.name + ", also at " + *taken);
            else
                fNames.insert(aDevice.name, aDevice.where);
        }
        if (!aDevice.address.isEmpty()) {
            if (QHostAddress(aDevice.address).isNull())
                fail("address", "address " + aDevice.address + " is not an IP address");
            else if (fChecks.isLocal && fChecks.shard.holds(fSeen) && !fChecks.isLocal(aDevice.address))
                fail("address", "address " + aDevice.address +
                                    " is not on this machine (add it to an interface, or use 127.x.y.z)");
        }
        const auto portNumber = [](const QString& aText) {
            bool ok = false;
            const int port = aText.toInt(&ok);
            // 0 marks an invalid port, since 0 is outside the accepted range.
            return ok && port >= 1 && port <= 65535 ? port : 0;
        };
        if (!aDevice.port.isEmpty() && portNumber(aDevice.port) == 0)
            fail("port", "port " + aDevice.port + " is not a port from 1 to 65535");
        // A device picked to be the client (the Replay's role) connects instead.
        const bool listens =
            fChecks.listenerPorts.contains(aDevice.instrument) &&
            std::none_of(aDevice.choices.begin(), aDevice.choices.end(), [](const auto& aChoice) {
                return aChoice.second.trimmed().compare(QLatin1String("Client"), Qt::CaseInsensitive) == 0;
            });
        if (!aPeer.isEmpty()) {
            // The last colon splits the host from the port, and brackets around the host are
            // removed. Example: [::1]:5000 gives host ::1 and port 5000.
            const qsizetype colon = aPeer.lastIndexOf(':');
            QString host = colon > 0 ? aPeer.left(colon) : QString();
            if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
            const QString peerPort = colon > 0 ? aPeer.mid(colon + 1) : QString();
            if (listens)
                fail("peer",
                     QStringLiteral("peer is for devices that connect; %1 listens").arg(aDevice.instrument));
            else if (host.isEmpty() || portNumber(peerPort) == 0)
                fail("peer", "peer " + aPeer + " needs HOST:PORT");
            else if (!aDevice.port.isEmpty() && portNumber(aDevice.port) != portNumber(peerPort))
                fail("peer", "port " + aDevice.port + " and peer " + aPeer + " name two ports");
            else {
                aDevice.peerHost = host;
                // The port is stored as a plain number, so 05000 becomes 5000.
                aDevice.peerPort = QString::number(portNumber(peerPort));
            }
        }
        // Port clashes are checked only for a listener that passed every other check, so a bad
        // copy never claims a port.
        if (good && listens) {
            // Without port:, the instrument's default listening port is the one taken.
            const int port = aDevice.port.isEmpty() ? fChecks.listenerPorts.value(aDevice.instrument)
                                                    : portNumber(aDevice.port);
            const QHostAddress address(aDevice.address);
            const bool wildcard = aDevice.address.isEmpty() || address == QHostAddress::AnyIPv4 ||
                                  address == QHostAddress::AnyIPv6 || address == QHostAddress::Any;
            // Every wildcard listener uses the key *; other listeners use the address's text as
            // QHostAddress writes it.
            const QString key = wildcard ? QStringLiteral("*") : address.toString();
            // A listener on every address takes the port on each of them too.
            QString clash = fPorts.value({key, port});
            // A clash is the same address and port, a wildcard against any earlier listener on
            // that port, or a specific address against an earlier wildcard.
            if (clash.isEmpty()) clash = wildcard ? fAnyAddressPorts.value(port) : fPorts.value({"*", port});
            if (clash.isEmpty()) {
                QString loaded = fChecks.takenPorts.value({key, port});
                if (loaded.isEmpty()) loaded = fChecks.takenPorts.value({"*", port});
                // A wildcard also clashes with a loaded panel on that port at any address.
                if (loaded.isEmpty() && wildcard)
                    for (auto taken = fChecks.takenPorts.cbegin(); taken != fChecks.takenPorts.cend();
                         ++taken)
                        if (taken.key().second == port) loaded = *taken;
                if (!loaded.isEmpty()) clash = "the loaded panel " + loaded;
            }
            if (!clash.isEmpty()) {
                // The error points at port: when it was given, or else at instrument:, whose
                // default port was used.
                fail(aDevice.port.isEmpty() ? "instrument" : "port",
                     QStringLiteral("port %1 on %2 is taken twice, also at %3")
                         .arg(port)
                         .arg(wildcard ? QStringLiteral("every address") : key, clash));
            } else {
                fPorts.insert({key, port}, aDevice.where);
                // Keeps the first device on each port, for later wildcard clashes.
                if (!fAnyAddressPorts.contains(port)) fAnyAddressPorts.insert(port, aDevice.where);
            }
        }
        return good;
    }

    const QString fFile;
    const TInventoryChecks& fChecks;
    TErrors fErrors;
    QList<TDeviceSpec> fDevices;
    // Devices expanded so far, good or not: the number of the next one in the file.
    qsizetype fSeen = 0;
    // Each name, mapped to the place of the device that first took it.
    QHash<QString, QString> fNames;
    // Each (address key, port) pair, mapped to the place of the listener that took it.
    QHash<std::pair<QString, int>, QString> fPorts;
    // Any listener on a port, by the first one's place.
    QHash<int, QString> fAnyAddressPorts;
};

const QHash<QString, QString>& faultNames() {
    // Fault keys in lower case, each mapped to the control it sets.
    static const QHash<QString, QString> names = {
        {"delay", "eFaultDelay"},           {"drop", "eFaultDrop"},    {"reset", "eFaultReset"},
        {"reset once", "cbFaultResetOnce"}, {"close", "cbFaultClose"}, {"split", "eFaultSplit"},
        {"split gap", "eFaultSplitGap"},    {"merge", "eFaultMerge"},  {"garbage", "eFaultGarbage"},
        {"truncate", "eFaultTruncate"},     {"ack", "cbFaultAck"},     {"no ack", "cbFaultNoAck"},
        {"wrong id", "cbFaultWrongId"},     {"no fs", "cbFaultNoFS"},  {"no cr", "cbFaultNoCR"},
        {"twice", "cbFaultTwice"},
    };
    return names;
}

}  // namespace

TInventory::TResult TInventory::read(const QByteArray& text, const QString& fileName,
                                     const TInventoryChecks& checks) {
    return TReader(fileName, checks).read(text);
}

std::atomic<qint64> TInventory::sMaxBytes{TInventory::kDefaultMaxBytes};

void TInventory::setMaxBytes(qint64 aBytes) {
    // At least 1 byte, so a zero or negative setting cannot forbid every file.
    sMaxBytes = std::max<qint64>(1, aBytes);
}

qint64 TInventory::maxBytes() {
    return sMaxBytes;
}

namespace {

// The shard is only set and read while this mutex is held.
std::mutex sShardLock;
TShard sShard;

}  // namespace

void TInventory::setShard(TShard aShard) {
    std::lock_guard lock(sShardLock);
    sShard = aShard;
}

TShard TInventory::shard() {
    std::lock_guard lock(sShardLock);
    return sShard;
}

std::optional<TShard> TShard::parse(const QString& text, QString& error) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})/(\\d{1,6})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    const int index = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int count = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (count < 1 || index < 0 || index >= count) {
        error = QStringLiteral("--shard needs I/N, a shard I from 0 to N-1 of N: ") + text;
        return std::nullopt;
    }
    return TShard{index, count};
}

TInventory::TResult TInventory::readFile(const QString& path, const TInventoryChecks& checks) {
    const TText text = readText(path);
    // A read error becomes the only error in the result, with no devices.
    if (text.error.isEmpty()) return read(text.text, path, checks);
    TResult result;
    result.errors << text.error;
    return result;
}

TInventory::TText TInventory::readText(const QString& path) {
    TText result;
    // A device such as /dev/zero never ends; a pipe is read as the stream it is.
    struct stat info = {};
    // Only character and block devices are refused here; if stat fails, the open below reports the
    // error.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 &&
        (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
        result.error = QStringLiteral("cannot read inventory %1: a device, not a file").arg(path);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read inventory %1: %2").arg(path, file.errorString());
        return result;
    }
    const qint64 bound = maxBytes();
    // A pipe gives what it has at each read, and nothing at its end.
    while (result.text.size() <= bound) {
        const QByteArray chunk = file.read(bound + 1 - result.text.size());
        if (chunk.isEmpty()) break;
        result.text += chunk;
    }
    if (result.text.size() > bound) {
        result.error = QStringLiteral("inventory %1 is larger than %2 bytes (the setting Inventory/MaxBytes)")
                           .arg(path)
                           .arg(bound);
        // The text is dropped, so an oversized file yields only the error.
        result.text.clear();
    }
    return result;
}

QString TInventory::numbered(const QString& text, int n) {
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        // Only a brace followed directly by n can start a placeholder; anything else, malformed
        // ones included, is copied as it is.
        if (text.at(i) == '{' && text.mid(i, 2) == QLatin1String("{n")) {
            const qsizetype close = text.indexOf('}', i);
            const QString inside = close > 0 ? text.mid(i + 2, close - i - 2) : QString();
            // Exactly {n}: the plain number.
            if (inside.isEmpty() && close == i + 2) {
                result += QString::number(n);
                i = close + 1;
                continue;
            }
            // ":0W": at least W digits, zeros in front.
            if (inside.size() >= 3 && inside.size() <= 4 && inside.startsWith(QLatin1String(":0"))) {
                bool ok = false;
                const int width = inside.mid(2).toInt(&ok);
                if (ok && width >= 1 && width <= 20) {
                    // Example: {n:03} with n 7 gives 007; a longer number is not cut, so 1234
                    // stays 1234.
                    result += QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
                    i = close + 1;
                    continue;
                }
            }
        }
        result += text.at(i++);
    }
    return result;
}

bool TInventory::isLocalAddress(const QString& address) {
    const QHostAddress host(address);
    if (host.isNull()) return false;
    // Wildcard and loopback addresses count as local without consulting the interfaces.
    if (host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6 || host == QHostAddress::Any)
        return true;
    if (host == QHostAddress::LocalHost || host == QHostAddress::LocalHostIPv6) return true;
#ifdef Q_OS_LINUX
    // Linux answers on the whole of 127.0.0.0/8 without setting anything up.
    if (host.isLoopback()) return true;
#endif
    // Otherwise the address must equal one of the addresses on this machine's interfaces.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& each) { return each.isEqual(host); });
}

QString TInventory::faultControl(const QString& key) {
    // A key may be a fault's name in any case, or a control name spelled exactly. Anything else
    // gives empty text, which expand() reports as an unknown fault.
    const QString bare = key.trimmed();
    if (const auto found = faultNames().constFind(bare.toLower()); found != faultNames().cend())
        return *found;
    for (const QString& control : faultNames())
        if (control == bare) return control;
    return {};
}
