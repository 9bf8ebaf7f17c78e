#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QString>

class TPictureBox;

// The base panel of every simulator: a header with the device picture, its name
// and "Enable", and a body that shows while Enable is ticked. Simulators place
// their controls in pHeader and in body(), at fixed positions.
class TInstrumentFrame : public QFrame {
    Q_OBJECT
public:
    explicit TInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    const QString& InstrumentName() const { return FInstrumentName; }

    // Posts the text, stamped "hh.nn.ss ", to the traffic pane; returns at once.
    // Without wire bytes the capture gets the text's Latin-1 bytes.
    void ScriviMemo(const QString& aMessage, bool aRX, const QByteArray& aBytes = {},
                    const QString& aPeerAddress = {}, quint16 aPeerPort = 0);
    // Appends the text to the instrument's hourly trace log; raises TIOError on failure.
    void ScriviLog(const QString& aMessage, bool aRX);

    // A second panel of the same instrument gets a numbered name: its object name,
    // its header and its log name show it. Set before the panel starts serving.
    void setAutomationName(const QString& aName, int aNumber);

protected:
    // Shows the body exactly while Enable is ticked; simulators extend it.
    virtual void cbEnabledClick();

    // Where simulators put their body controls.
    QWidget* body() const { return fBodyArea; }
    void setPicture(const QString& resourcePath);
    // Connects a signal to a handler whose errors go to the error reporter.
    template <class Sender, class Signal, class Handler>
    void onEvent(Sender* sender, Signal signal, Handler handler);

    const QString FInstrumentName;

    QFrame* pMain;
    QFrame* pHeader;
    TPictureBox* instrumentImage;
    QLabel* lInstrumentName;
    QCheckBox* cbEnabled;
    QFrame* pBody;
    QScrollArea* sbScroll;

private:
    QWidget* fBodyArea;
    QString fLogName;
};

#include "platform/error_reporter.h"

template <class Sender, class Signal, class Handler>
void TInstrumentFrame::onEvent(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this, TErrorReporter::guard(std::move(handler)));
}
