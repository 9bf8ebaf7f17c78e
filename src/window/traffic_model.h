#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>

#include "core/message_notification.h"
#include "core/string_utils.h"

// One message in the traffic pane, as delivered.
struct TTrafficEntry {
    // "hh:nn:ss" at delivery.
    QString time;
    QString instrument;
    bool rx = false;
    // The notification's text, raw, cut at TTrafficModel::kShownLimit.
    QString text;
    // The characters of the whole text.
    qsizetype length = 0;
    // A line about a fault played, drawn apart from the messages.
    bool fault = false;
    // The bytes on the wire, cut at TTrafficModel::kShownBytes.
    QByteArray bytes;
    // How many bytes went on the wire in all.
    qsizetype byteCount = 0;
    // False for a line the panel wrote for itself, which has no bytes on the wire: a note.
    bool onWire = true;
    // The panel's automation name, as GET /devices names it.
    QString device;
    // The other end of the connection; empty, port 0: none.
    QString peerAddress;
    quint16 peerPort = 0;
};

// The lines of the traffic pane: at most capacity() of them and maxBytes() of
// text, the oldest dropped first, so a run of days holds bounded memory.
class TTrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ctTime, ctInstrument, ctDevice, ctPeer, ctDirection, ctMessage, ctCount };
    // True on a note, a line the panel wrote for itself.
    static constexpr int kNoteRole = Qt::UserRole;
    static constexpr int kDefaultCapacity = 100000;
    static constexpr qint64 kDefaultMaxBytes = 128 * 1024 * 1024;
    // The message column shows this much of a longer message, and its length.
    static constexpr qsizetype kShownLimit = TStringUtils::kShownLimit;
    // The detail shows this many of a message's bytes, and their count.
    static constexpr qsizetype kShownBytes = 64 * 1024;

    explicit TTrafficModel(QObject* parent = nullptr);

    void append(QList<TTrafficEntry> aEntries);
    void clear();
    void setCapacity(int aCapacity);
    int capacity() const { return fCapacity; }
    void setMaxBytes(qint64 aBytes);
    qint64 maxBytes() const { return fMaxBytes; }
    qint64 bytes() const { return fBytes; }
    // Lines the bounds have dropped since the start; a clear drops none.
    qint64 dropped() const { return fDropped; }

    // A notification's text as an entry keeps it.
    static TTrafficEntry entryOf(QString aTime, QString aInstrument, bool aRx, const QString& aText,
                                 bool aFault);
    // The same with the bytes the origin says went over the wire.
    static TTrafficEntry entryOf(QString aTime, QString aInstrument, bool aRx, const QString& aText,
                                 const TTrafficOrigin& aOrigin);
    // What an entry weighs in memory.
    static qint64 weight(const TTrafficEntry& aEntry);
    const TTrafficEntry& entry(int aRow) const { return fEntries.at(static_cast<size_t>(aRow)); }
    // The pane line: the direction and a colon, the time, the device, the peer (each "-" when
    // there is none) and the printable text, separated by single blanks.
    static QString line(const TTrafficEntry& aEntry);
    // The same from its parts.
    static QString line(const QString& aDirection, const QString& aTime, const QString& aDevice,
                        const QString& aPeer, const QString& aShown);
    // "RX", "TX", or "Note" for a line the panel wrote for itself.
    static QString direction(bool aRx, bool aOnWire);
    // "address:port", an IPv6 address in brackets; empty when there is no peer.
    static QString peer(const QString& aAddress, quint16 aPort);
    // The text with its control characters named, DEL too.
    static QString printable(const QString& aText);
    QStringList lines() const;
    // The message column's text: printable, cut at kShownLimit, with the length of
    // the whole (aLength characters, the text's own size when negative).
    static QString shownMessage(const QString& aText, qsizetype aLength = -1);
    // Every instrument that reported a line, in order of first appearance.
    const QStringList& instruments() const { return fInstruments; }
    // Every device that reported a line, in order of first appearance.
    const QStringList& devices() const { return fDevices; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void instrumentAdded(const QString& aInstrument);
    // A device's first line is coming, after its instrument's instrumentAdded and before the rows go in.
    void deviceAdded(const QString& aDevice, const QString& aInstrument);

private:
    void dropOldest(qsizetype aCount);
    // Drops the oldest lines beyond both bounds.
    void trim();

    std::deque<TTrafficEntry> fEntries;
    int fCapacity = kDefaultCapacity;
    qint64 fMaxBytes = kDefaultMaxBytes;
    qint64 fBytes = 0;
    qint64 fDropped = 0;
    QStringList fInstruments;
    QStringList fDevices;
    QSet<QString> fKnownDevices;
};
