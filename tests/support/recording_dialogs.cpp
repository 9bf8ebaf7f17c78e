/*
 * Implements a dialog service that shows nothing and instead appends each message, error, opened
 * address and script path to lists a test reads back. A mutex guards every list and the shell
 * flag, so calls from other threads are serialised. clear restores the starting state between
 * cases.
 */
#include "recording_dialogs.h"

#include "platform/dialogs.h"

void TRecordingDialogs::showMessage(const QString& text) {
    std::lock_guard lock(fLock);
    fMessages << text;
}

void TRecordingDialogs::showError(const QString& text) {
    std::lock_guard lock(fLock);
    fErrors << text;
}

void TRecordingDialogs::openFileDialog(TFileDialogKind, const QString&, const QString&, const QString&,
                                       TFileChosen aChosen) {
    // Calls back at once with an empty value and shows nothing.
    aChosen({});
}

bool TRecordingDialogs::openAddress(const QString& address) {
    std::lock_guard lock(fLock);
    // A refused request returns false and leaves the list unchanged.
    if (!fShellWorks) return false;
    fAddresses << address;
    return true;
}

bool TRecordingDialogs::runScript(const QString& path) {
    std::lock_guard lock(fLock);
    if (!fShellWorks) return false;
    fScripts << path;
    return true;
}

void TRecordingDialogs::setShellWorks(bool works) {
    std::lock_guard lock(fLock);
    fShellWorks = works;
}

QStringList TRecordingDialogs::messages() const {
    std::lock_guard lock(fLock);
    return fMessages;
}

QStringList TRecordingDialogs::errors() const {
    std::lock_guard lock(fLock);
    return fErrors;
}

QStringList TRecordingDialogs::addresses() const {
    std::lock_guard lock(fLock);
    return fAddresses;
}

QStringList TRecordingDialogs::scripts() const {
    std::lock_guard lock(fLock);
    return fScripts;
}

void TRecordingDialogs::clear() {
    std::lock_guard lock(fLock);
    fMessages.clear();
    fErrors.clear();
    fAddresses.clear();
    fScripts.clear();
    fShellWorks = true;
    // Also drops queued file answers through the base class's clearFileAnswers.
    clearFileAnswers();
}

TRecordingDialogs& TRecordingDialogs::instance() {
    // A dynamic_cast to a reference throws std::bad_cast if the installed dialogs are of another
    // type.
    return dynamic_cast<TRecordingDialogs&>(TDialogs::current());
}
