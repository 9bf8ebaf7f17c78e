/*
 * Implements TDialogs with Qt widgets: message boxes, error boxes and the open-file dialog are
 * modal and parented to the active window. Opening an address and running a script go through
 * TShell.
 */
#include "app/widget_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

void TWidgetDialogs::showMessage(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Tessaly"), text);
}

void TWidgetDialogs::showError(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Tessaly"), text);
}

QString TWidgetDialogs::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

bool TWidgetDialogs::openAddress(const QString& address) {
    // Without a display the desktop services cannot open anything; the shell still can.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return TShell::openAddress(address);
    // The shell is tried only when the desktop services report failure.
    return QDesktopServices::openUrl(QUrl::fromUserInput(address)) || TShell::openAddress(address);
}

bool TWidgetDialogs::runScript(const QString& path) {
    return TShell::runScript(path);
}
