#pragma once

#include <QString>
#include <QStringList>

// Which instrument a start opens on, from the first argument and the edition
// words in the executable's path.
class TPreselection {
public:
    // The lower-cased device text: the first argument, overwritten by every
    // edition word the path contains, the last hit in table order winning.
    static QString deviceText(const QString& firstArgument, const QString& executablePath);

    // The first entry whose lower-cased text begins with device; -1 for none
    // or for an empty device.
    static int entryIndex(const QString& device, const QStringList& entries);
};
