#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// One field box as the line builder sees it: its tag and its text.
struct TArticSunField {
    int tag;
    QString text;
};

// The temperature-management device's status line.
class TArticSunProtocol {
public:
    static constexpr int kFieldCount = 23;
    static constexpr quint16 kDefaultPort = 8000;

    // "$," then "$1$" to "$23$" separated by commas, then LF.
    static QString templateText();
    // The template with "$tag$" replaced by each field's text ("0" when empty), field
    // after field in the order given, so a text holding a later field's placeholder
    // takes that field's text too.
    static QString LoadAlarm(const QList<TArticSunField>& aFields);
    // "Connected to client " and the IPv4 address as one number, first byte lowest
    // (127.0.0.1 gives 16777343).
    static QString clientStatus(const QHostAddress& aAddress);
};
