#include "window/widget_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

void TWidgetDialogs::showMessage(const QString& text) {
    open(QMessageBox::Information, text);
}

void TWidgetDialogs::showError(const QString& text) {
    open(QMessageBox::Critical, text);
}

void TWidgetDialogs::open(QMessageBox::Icon aIcon, const QString& aText) {
    fBoxes.removeAll(nullptr);
    if (fBoxes.size() >= kMaxOpenBoxes) {
        // A storm of errors must not bury the screen; the run's record keeps them all the same.
        std::fprintf(stderr, "%s\n", qPrintable(aText));
        return;
    }
    auto* box = new QMessageBox(aIcon, QStringLiteral("Tessaly"), aText, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    fBoxes << box;
}

QStringList TWidgetDialogs::openBoxes() const {
    QStringList texts;
    for (const QPointer<QMessageBox>& box : fBoxes)
        if (box && box->isVisible()) texts << box->text();
    return texts;
}

bool TWidgetDialogs::dismiss(const QString& aButton) {
    fBoxes.removeAll(nullptr);
    while (!fBoxes.isEmpty() && !fBoxes.last()->isVisible()) fBoxes.removeLast();
    if (fBoxes.isEmpty()) return false;
    QMessageBox* box = fBoxes.last();
    QAbstractButton* chosen = aButton.isEmpty() ? box->defaultButton() : nullptr;
    for (QAbstractButton* button : box->buttons())
        if (!chosen && button->text().remove('&').compare(aButton, Qt::CaseInsensitive) == 0) chosen = button;
    if (!chosen) return false;
    chosen->click();
    return true;
}

QString TWidgetDialogs::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

bool TWidgetDialogs::openAddress(const QString& address) {
    // Without a display the desktop services cannot open anything; the shell still can.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return TShell::openAddress(address);
    return QDesktopServices::openUrl(QUrl::fromUserInput(address)) || TShell::openAddress(address);
}

bool TWidgetDialogs::runScript(const QString& path) {
    return TShell::runScript(path);
}
