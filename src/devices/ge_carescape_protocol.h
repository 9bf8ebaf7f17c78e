#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The alarm boxes of the panel as one answer needs them.
struct TGECarescapeAlarms {
    // Slots 1 to 5 of the composed alarm record, in frame order.
    std::array<bool, 5> alarmSlots{};
    bool asystolie = false;
    bool nibd = false;
};

// The monitor record frames the simulator answers with. Every frame is a fixed
// byte sequence or is spliced from fixed pieces; nothing is measured.
//
// Frame: 7E, 16-bit record length, header, body, checksum (low 8 bits of the sum
// of the bytes between the start flag and the checksum), 7E.
class TGECarescapeProtocol {
public:
    static constexpr int kSlotCount = 5;
    static constexpr qsizetype kAlarmFrameSize = 553;
    static constexpr qsizetype kParameterFrameSize = 321;
    static constexpr quint16 kDefaultPort = 5123;

    // The answer to one request, chosen by its 16th character (the low byte of the
    // record type); empty when the request is not answered.
    static QByteArray GetResponse(const QString& aMessage, const TGECarescapeAlarms& aAlarms);
    static QByteArray GetAlarmResponse(const TGECarescapeAlarms& aAlarms);
    static QByteArray GetParameterResponse();

    // The checksum a complete frame (flags included) must carry.
    static quint8 checksum(const QByteArray& aFrame);
};
