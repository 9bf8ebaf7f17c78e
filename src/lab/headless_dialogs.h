#pragma once

#include "platform/dialogs.h"

// Without a display: message boxes and errors become stderr lines, control
// characters shown by name so each stays on one line.
class THeadlessDialogs : public TConsoleDialogs {
protected:
    QString render(const QString& text) const override;
};
