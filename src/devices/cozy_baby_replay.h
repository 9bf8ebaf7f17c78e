#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text side of sending recorded packets: canned lines and trace files hold
// the bytes as two-digit hexadecimal numbers after the line's first "-"
// ("gateway:10:00:55:hex:-A0-A2-00-02-...").
class TCozyBabyReplay {
public:
    // Trace lines that carry a packet contain this.
    static bool isPacketLine(const QString& line);
    // The text after the line's first "-"; empty without one.
    static QString packetText(const QString& line);
    // The text before the line's first colon; empty without one.
    static QString lineLabel(const QString& line);
    // The non-empty pieces between the "-", blanks trimmed.
    static QStringList pieces(const QString& text);
    // The low 8 bits of a hexadecimal piece; raises TError when it is not one.
    static quint8 pieceByte(const QString& piece);
    // All bytes of a text, converted up front.
    static QByteArray bytes(const QString& text);
    // The lines of Windows-1252 text, any line break; no entry after a final break.
    static QStringList lines(const QByteArray& bytes);
    // lines() of a file. Raises TIOError when it cannot be read.
    static QStringList loadLines(const QString& path);
};
