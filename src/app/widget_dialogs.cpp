#include "app/widget_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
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
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool TWidgetDialogs::runScript(const QString& path) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(path, {});
#else
    // A script needs neither an execute bit nor a first "#!" line to be run this way.
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {path});
#endif
}
