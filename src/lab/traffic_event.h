#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One traffic-pane message with what went over the wire, numbered in the order it came.
struct TTrafficEvent {
    qint64 sequence = 0;
    QDateTime time;
    QString panel;
    bool rx = false;
    QString peerAddress;
    quint16 peerPort = 0;
    QByteArray bytes;
    // The message as the traffic pane shows it, after the direction and time.
    QString text;
    // A line about a fault the simulator played, not a message.
    bool fault = false;
    // A line the panel wrote for itself: nothing of it went over the wire.
    bool note = false;
    // The instrument's name as the panel's header shows it.
    QString instrument;

    // What holding it costs, counted against a byte bound.
    qint64 weight() const;
    QString direction() const { return rx ? QStringLiteral("RX") : QStringLiteral("TX"); }
    // The pane line's direction: "Note" for a note.
    QString paneDirection() const;
    // The capture's form: time with milliseconds, the bytes in Base64.
    QJsonObject toJson() const;
    // toJson() on one line, with its line break.
    QByteArray toJsonLine() const;
};
