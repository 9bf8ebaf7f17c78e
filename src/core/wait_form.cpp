/*
 * Builds the single progress window: a fixed 285 by 70 tool window holding one centred label with
 * a raised panel frame. The constructor records the window in a file-level pointer that instance()
 * returns, and each time the window is shown it centres itself on the primary screen.
 */
#include "core/wait_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

TfrmWait* gInstance = nullptr;

}  // namespace

TfrmWait::TfrmWait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmWait");
    setWindowTitle(QStringLiteral("please, wait"));
    setFixedSize(285, 70);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pMessage = new QLabel(this);
    pMessage->setObjectName("pMessage");
    pMessage->setAlignment(Qt::AlignCenter);
    pMessage->setFrameShape(QFrame::Panel);
    pMessage->setFrameShadow(QFrame::Raised);
    layout->addWidget(pMessage);
    gInstance = this;
}

TfrmWait::~TfrmWait() {
    // Only the recorded window clears the pointer, so destroying an older window leaves a newer
    // one reachable.
    if (gInstance == this) gInstance = nullptr;
}

TfrmWait* TfrmWait::instance() {
    return gInstance;
}

void TfrmWait::setMessage(const QString& text) {
    pMessage->setText(text);
}

void TfrmWait::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's own centre is subtracted from the screen's; with no primary screen the window
    // stays where it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
