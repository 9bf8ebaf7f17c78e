#pragma once

#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>

#include "platform/dialogs.h"

// The real thing: message boxes, the file dialog and the desktop shell. A box keeps the user
// from the window until answered, but the program goes on: the automation and the control
// API see it and can answer it.
class TWidgetDialogs : public TDialogs {
public:
    // Past this many open boxes, further texts go to stderr only.
    static constexpr int kMaxOpenBoxes = 8;

    ~TWidgetDialogs() override;

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;
    QStringList openBoxes() const override;
    bool dismiss(const QString& aButton) override;
    bool answerOpenFileDialog(const QString& aPath) override;

protected:
    void openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                        const QString& filter, TFileChosen aChosen) override;

private:
    void open(QMessageBox::Icon aIcon, const QString& aText);
    // Runs the file dialog's answer once, when the dialog itself is answered.
    void answerFileDialog(const QString& aPath);

    QList<QPointer<QMessageBox>> fBoxes;
    // One file dialog at a time, shown without a nested event loop.
    QPointer<QFileDialog> fFileDialog;
    TFileChosen fFileChosen;
};
