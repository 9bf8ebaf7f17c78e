/*
 * Wraps another dialogs object and forwards every call to it unchanged, while counting showError
 * calls in an atomic counter so errors() can be read from any thread. The wrapper owns the inner
 * object through the unique_ptr. openFileDialog hands the request on to the inner object's
 * chooseFile, moving the callback along.
 */
#pragma once

#include <atomic>
#include <memory>

#include "platform/dialogs.h"

// Passes everything to the dialogs it wraps and counts the errors shown, so the
// run's exit status can tell that one was reported.
class TCountingDialogs : public TDialogs {
public:
    explicit TCountingDialogs(std::unique_ptr<TDialogs> inner) : fInner(std::move(inner)) {}

    int errors() const { return fErrors; }

    void showMessage(const QString& text) override { fInner->showMessage(text); }
    void showError(const QString& text) override {
        // The error is counted before it is forwarded, so the count already includes it while the
        // inner box is still showing.
        ++fErrors;
        fInner->showError(text);
    }
    bool openAddress(const QString& address) override { return fInner->openAddress(address); }
    bool runScript(const QString& path) override { return fInner->runScript(path); }
    QStringList openBoxes() const override { return fInner->openBoxes(); }
    bool dismiss(const QString& aButton) override { return fInner->dismiss(aButton); }
    bool answerOpenFileDialog(const QString& aPath) override { return fInner->answerOpenFileDialog(aPath); }

protected:
    void openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                        const QString& filter, TFileChosen aChosen) override {
        fInner->chooseFile(aKind, caption, folder, filter, std::move(aChosen));
    }

private:
    std::unique_ptr<TDialogs> fInner;
    std::atomic<int> fErrors{0};
};
