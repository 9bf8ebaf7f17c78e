#pragma once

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

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;
    QStringList openBoxes() const override;
    bool dismiss(const QString& aButton) override;

protected:
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;

private:
    void open(QMessageBox::Icon aIcon, const QString& aText);

    QList<QPointer<QMessageBox>> fBoxes;
};
