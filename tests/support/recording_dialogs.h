#pragma once

#include <QStringList>
#include <mutex>

#include "platform/dialogs.h"

// Records what would have been shown; file dialogs are cancelled unless an
// answer was queued with answerFile.
class TRecordingDialogs : public TDialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;

    QStringList messages() const;
    QStringList errors() const;
    QStringList addresses() const;
    QStringList scripts() const;
    // Whether opening an address and running a script start anything; a refused one is not recorded.
    void setShellWorks(bool works);
    void clear();

    // The instance the test main installed.
    static TRecordingDialogs& instance();

protected:
    void openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                        const QString& filter, TFileChosen aChosen) override;

private:
    mutable std::mutex fLock;
    QStringList fMessages, fErrors, fAddresses, fScripts;
    bool fShellWorks = true;
};
