/*
 * Renders console dialog text through TStringUtils::printable.
 */
#include "lab/headless_dialogs.h"

#include "core/string_utils.h"

QString THeadlessDialogs::render(const QString& text) const {
    return TStringUtils::printable(text);
}
