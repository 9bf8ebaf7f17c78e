/*
 * Backs the dialogs interface with real Qt widgets. Message boxes are shown with show(), not
 * exec(), and are kept in fBoxes through guarded pointers, so openBoxes and dismiss can read and
 * answer them while the event loop keeps running. Only one file dialog is open at a time:
 * fFileDialog holds it, and fFileChosen holds the caller's callback, which std::exchange hands out
 * once, whether the user picks a file, cancels, or answerOpenFileDialog answers for them.
 * openAddress uses the shell when no display is present, or when the desktop services fail.
 */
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
#include <utility>

void TWidgetDialogs::showMessage(const QString& text) {
    open(QMessageBox::Information, text);
}

void TWidgetDialogs::showError(const QString& text) {
    open(QMessageBox::Critical, text);
}

void TWidgetDialogs::open(QMessageBox::Icon aIcon, const QString& aText) {
    // A box that closes deletes itself, because of WA_DeleteOnClose, and its QPointer turns null.
    // Dropping those entries first makes the size count only the boxes still alive.
    fBoxes.removeAll(nullptr);
    if (fBoxes.size() >= kMaxOpenBoxes) {
        // A storm of errors must not bury the screen; the run's record keeps them all the same.
        std::fprintf(stderr, "%s\n", qPrintable(aText));
        return;
    }
    // The parent is whichever window is active right now, which may be none.
    auto* box = new QMessageBox(aIcon, QStringLiteral("Tessaly"), aText, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setDefaultButton(QMessageBox::Ok);
    // This deletion on close is what nulls the entry in fBoxes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application modality with a plain show() blocks the user's input but not the program.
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
    // With no name given, the default button wins. If the box has none, the loop takes the first
    // button with the accept role. A given name is compared without case and with the '&' mnemonic
    // removed, so "ok" matches "&OK".
    QAbstractButton* chosen = aButton.isEmpty() ? box->defaultButton() : nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (chosen) break;
        if (aButton.isEmpty() ? box->buttonRole(button) == QMessageBox::AcceptRole
                              : button->text().remove('&').compare(aButton, Qt::CaseInsensitive) == 0)
            chosen = button;
    }
    if (!chosen) return false;
    // Clicking goes through the box's own signal path, so it closes and deletes itself as it would
    // for a user.
    chosen->click();
    return true;
}

void TWidgetDialogs::openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                                    const QString& filter, TFileChosen aChosen) {
    // A new dialog cancels the one still open, so every caller hears back exactly once.
    if (fFileDialog) fFileDialog->reject();
    auto* dialog = new QFileDialog(QApplication::activeWindow(), caption, folder, filter);
    const bool save = aKind == TFileDialogKind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the context of both connections, so they are removed when it deletes itself on
    // close.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [this](const QString& path) { answerFileDialog(path); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { answerFileDialog(QString()); });
    fFileDialog = dialog;
    fFileChosen = std::move(aChosen);
    // open(), not exec(): the automation and the control API go on while it waits.
    dialog->open();
}

bool TWidgetDialogs::answerOpenFileDialog(const QString& aPath) {
    QFileDialog* dialog = fFileDialog.data();
    if (!dialog || !fFileChosen) return false;
    // The callback and the pointer are cleared before reject(). The rejected signal then reaches
    // answerFileDialog with nothing left to call, and the callback runs only once, with aPath.
    TFileChosen chosen = std::exchange(fFileChosen, nullptr);
    fFileDialog.clear();
    dialog->reject();
    chosen(aPath);
    return true;
}

void TWidgetDialogs::answerFileDialog(const QString& aPath) {
    fFileDialog.clear();
    // fFileChosen is emptied before the call, so a second signal from the same dialog finds
    // nothing to run.
    if (TFileChosen chosen = std::exchange(fFileChosen, nullptr)) chosen(aPath);
}

TWidgetDialogs::~TWidgetDialogs() {
    // A dialog left open must not answer into dialogs that are gone.
    if (fFileDialog) fFileDialog->disconnect();
}

bool TWidgetDialogs::openAddress(const QString& address) {
    // Without a display the desktop services cannot open anything; the shell still can.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return TShell::openAddress(address);
    // fromUserInput turns a bare host or path into a URL. When openUrl reports failure, the shell
    // is tried next.
    return QDesktopServices::openUrl(QUrl::fromUserInput(address)) || TShell::openAddress(address);
}

bool TWidgetDialogs::runScript(const QString& path) {
    return TShell::runScript(path);
}
