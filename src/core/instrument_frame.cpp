#include "core/instrument_frame.h"

#include <QChildEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/log_manager.h"
#include "core/message_notification.h"
#include "core/picture_box.h"
#include "core/string_utils.h"
#include "platform/clock.h"
#include "platform/event_bus.h"

namespace {

// Holds controls at fixed positions and asks for the room they take, so the
// scroll box around it scrolls when the panel is smaller than its content.
class TBodyArea : public QWidget {
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override {
        const QRect used = childrenRect();
        return used.isEmpty() ? QSize() : QSize(used.right() + 8, used.bottom() + 8);
    }

protected:
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        // Children get their positions after they are added; measure once they have.
        QTimer::singleShot(0, this, [this] { updateGeometry(); });
    }
};

QFrame* newPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

}  // namespace

TInstrumentFrame::TInstrumentFrame(const QString& aName, QWidget* parent)
    : QFrame(parent), FInstrumentName(aName), fLogName(aName) {
    setObjectName(TStringUtils::trim(aName).remove(' '));
    resize(690, 485);
    setFrameShape(QFrame::StyledPanel);

    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    pMain = newPanel(this, "pMain");
    frameLayout->addWidget(pMain);

    auto* mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    pHeader = newPanel(pMain, "pHeader");
    pHeader->setFixedHeight(224);
    mainLayout->addWidget(pHeader);

    instrumentImage = new TPictureBox(pHeader);
    instrumentImage->setObjectName("instrumentImage");
    instrumentImage->setGeometry(40, 43, 209, 105);
    setPicture(QStringLiteral(":/pictures/instrument.svg"));

    lInstrumentName = new QLabel(aName, pHeader);
    lInstrumentName->setObjectName("lInstrumentName");
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    lInstrumentName->setFont(bold);
    lInstrumentName->move(40, 16);

    cbEnabled = new QCheckBox(QStringLiteral("Enable"), pHeader);
    cbEnabled->setObjectName("cbEnabled");
    cbEnabled->move(40, 176);

    pBody = newPanel(pMain, "pBody");
    mainLayout->addWidget(pBody, 1);
    auto* bodyLayout = new QVBoxLayout(pBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    sbScroll = new QScrollArea(pBody);
    sbScroll->setObjectName("sbScroll");
    sbScroll->setFrameShape(QFrame::NoFrame);
    sbScroll->setWidgetResizable(true);
    fBodyArea = new TBodyArea;
    sbScroll->setWidget(fBodyArea);
    bodyLayout->addWidget(sbScroll);
    pBody->hide();

    // toggled, not clicked: a tick set from code runs the handler as well.
    onEvent(cbEnabled, &QCheckBox::toggled, [this] { cbEnabledClick(); });
}

void TInstrumentFrame::cbEnabledClick() {
    pBody->setVisible(cbEnabled->isChecked());
}

void TInstrumentFrame::setPicture(const QString& resourcePath) {
    instrumentImage->setSource(resourcePath);
}

void TInstrumentFrame::ScriviMemo(const QString& aMessage, bool aRX, const QByteArray& aBytes,
                                  const QString& aPeerAddress, quint16 aPeerPort) {
    const QString text = TClock::now().toString(QStringLiteral("hh.mm.ss")) + ' ' + aMessage;
    TTrafficOrigin origin{objectName(), aBytes.isNull() ? aMessage.toLatin1() : aBytes, aPeerAddress,
                          aPeerPort};
    TEventBus::GetDefault().Post(std::make_unique<TMessageNotification>(text, aRX, std::move(origin)));
}

void TInstrumentFrame::setAutomationName(const QString& aName, int aNumber) {
    setObjectName(aName);
    fLogName = QStringLiteral("%1 %2").arg(FInstrumentName).arg(aNumber);
    lInstrumentName->setText(QStringLiteral("%1  (%2)").arg(FInstrumentName, aName));
    lInstrumentName->adjustSize();
}

void TInstrumentFrame::ScriviLog(const QString& aMessage, bool aRX) {
    const QString line = (aRX ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) +
                         TClock::now().toString(QStringLiteral("hh:mm:ss")) + ' ' +
                         TStringUtils::printable(aMessage);
    TLogManager::scriviLog(line, TLogType::ltTrace, fLogName, QStringLiteral(".\\log\\"), true);
}
