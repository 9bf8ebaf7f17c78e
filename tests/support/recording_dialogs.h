#pragma once

#include <QStringList>
#include <mutex>

#include "platform/dialogs.h"

// Records what would have been shown, and answers file dialogs from a queue.
class TRecordingDialogs : public TDialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;

    QStringList messages() const;
    QStringList errors() const;
    QStringList addresses() const;
    QStringList scripts() const;
    // The next file dialogs answer these paths, in order; then they are cancelled.
    void answerFiles(const QStringList& paths);
    void clear();

    // The instance the test main installed.
    static TRecordingDialogs& instance();

private:
    mutable std::mutex fLock;
    QStringList fMessages, fErrors, fAddresses, fScripts, fFileAnswers;
};
