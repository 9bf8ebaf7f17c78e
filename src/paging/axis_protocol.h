#pragma once

#include <QDateTime>
#include <QString>

// How the Axis listener lists what arrives.
class TAxisProtocol {
public:
    static constexpr quint16 kDefaultPort = 9001;
    // Taken when the port text is no number.
    static constexpr quint16 kFallbackPort = 4567;

    // "hh:nn:ss : " and the text as read. Its line breaks (CR LF, LF or CR) become
    // plain line breaks, so the lines after the first stand without a time.
    static QString line(const QDateTime& aTime, const QString& aText);
};
