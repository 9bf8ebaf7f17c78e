/*
 * Works out which instrument a start preselects. deviceText lower-cases the first argument and
 * lets any edition word found in the lower-cased executable path replace it with that edition's
 * device. entryIndex then finds the first list entry that begins with the result.
 */
#include "window/preselection.h"

#include "core/string_utils.h"

#include <array>

namespace {

struct TEdition {
    const char* word;
    const char* device;
};

constexpr std::array<TEdition, 13> kEditions = {{
    {"plovanet", "GE Carescape B650"},
    {"quindral", "Terumo"},
    {"cassumbra", "BioLight"},
    {"drevaska", "Hamilton"},
    {"yorbelin", "Maquet"},
    {"calimbor", "Fresenius"},
    {"nseries", "NSeries"},
    {"vsseries", "VSSeries"},
    {"agilialink", "AgiliaLink"},
    {"giraffe", "Giraffe"},
    {"bbraun", "bbraun"},
    {"tamblirk", "Mindray eGateway Alarm Channel"},
    {"kestrelbox", "NK Pager Gateway"},
}};

}  // namespace

QString TPreselection::deviceText(const QString& firstArgument, const QString& executablePath) {
    QString device = TStringUtils::lowerAscii(firstArgument);
    const QString path = TStringUtils::lowerAscii(executablePath);
    // There is no break, so a path holding the words of both the first and the last row yields the
    // last row's device. A word counts anywhere in the path, even inside a longer folder name.
    for (const TEdition& edition : kEditions)
        if (path.contains(QLatin1String(edition.word)))
            device = TStringUtils::lowerAscii(QLatin1String(edition.device));
    return device;
}

int TPreselection::entryIndex(const QString& device, const QStringList& entries) {
    // startsWith of an empty string is true for every entry, so without this check row 0 would
    // always be picked.
    if (device.isEmpty()) return -1;
    // Only the entry is lowered here, so device must already be lower-case, as deviceText returns
    // it.
    for (int i = 0; i < entries.size(); ++i)
        if (TStringUtils::lowerAscii(entries.at(i)).startsWith(device)) return i;
    return -1;
}
