#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/clock.h"
#include "platform/event_bus.h"

// Where a reported message came from and what went over the wire, for captures.
struct TTrafficOrigin {
    // The automation name of the panel that reported it.
    QString panel;
    // The instrument's name as the panel's header shows it.
    QString instrument;
    // The bytes as sent or received; the text's Latin-1 bytes when the panel cannot tell.
    QByteArray bytes;
    QString peerAddress;
    quint16 peerPort = 0;
    // A line about a fault the simulator played, not a message of the device.
    bool fault = false;
    // False for a line the panel wrote for itself: nothing of it went over the wire.
    bool onWire = true;
};

// One message a simulator reports as sent or received, posted on the event bus.
class TMessageNotification : public TEvent {
public:
    TMessageNotification(const QString& aMessage, bool aRx, TTrafficOrigin aOrigin = {}, QDateTime aTime = {})
        : fText(aMessage), fRX(aRx), fOrigin(std::move(aOrigin)), fTime(std::move(aTime)) {}

    // The reported text with its "hh.nn.ss " time stamp.
    const QString& Text() const { return fText; }
    // True when the simulator received it.
    bool RX() const { return fRX; }
    const TTrafficOrigin& Origin() const { return fOrigin; }
    // The instrument's name as its header shows it.
    const QString& Instrument() const { return fOrigin.instrument; }
    // When it was reported; the subscribers take it rather than ask the clock again.
    QDateTime Time() const { return fTime.isValid() ? fTime : TClock::now(); }

    std::unique_ptr<TEvent> clone() const override { return std::make_unique<TMessageNotification>(*this); }

private:
    QString fText;
    bool fRX;
    TTrafficOrigin fOrigin;
    QDateTime fTime;
};
