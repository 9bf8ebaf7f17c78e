#pragma once

#include <QString>

#include "platform/event_bus.h"

// One message a simulator reports as sent or received, posted on the event bus.
class TMessageNotification : public TEvent {
public:
    TMessageNotification(const QString& aMessage, bool aRx, const QString& aInstrument = QString())
        : fText(aMessage), fRX(aRx), fInstrument(aInstrument) {}

    // The reported text with its "hh.nn.ss " time stamp.
    const QString& Text() const { return fText; }
    // True when the simulator received it.
    bool RX() const { return fRX; }
    // The name of the panel that reported it.
    const QString& Instrument() const { return fInstrument; }

    std::unique_ptr<TEvent> clone() const override { return std::make_unique<TMessageNotification>(*this); }

private:
    QString fText;
    bool fRX;
    QString fInstrument;
};
