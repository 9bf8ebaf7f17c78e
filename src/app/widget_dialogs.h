#pragma once

#include "platform/dialogs.h"

// The real thing: modal message boxes, the file dialog and the desktop shell.
class TWidgetDialogs : public TDialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;

protected:
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
};
