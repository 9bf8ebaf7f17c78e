/*
 * Maps the panel's choices to Exprivia interface log files and reads them. A family entry indexes
 * a fixed prefix table, and fileName joins folder, prefix and date. localFile turns that Windows
 * path into an existing local file whose name matches regardless of case. read loads the file as
 * Windows-1252 text, up to a size cap.
 */
#include "hl7/exprivia_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

#include "platform/app_context.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

struct TFamily {
    const char* entry;
    const char* prefix;
};

constexpr std::array<TFamily, 4> kFamilies = {{
    {"MagAcc", "MagAcc."},
    {"MagAccService", "MagAccService."},
    {"MagSender", "MagSender."},
    {"BroadCast", "BroadCastAnagrafiche."},
}};

}  // namespace

QStringList TExpriviaLog::families() {
    QStringList entries;
    for (const TFamily& family : kFamilies) entries << QLatin1String(family.entry);
    return entries;
}

QString TExpriviaLog::prefix(int family) {
    // An entry out of range, such as -1 when no button is checked, gives an empty prefix, so the
    // name is just the folder followed by the date.
    return family >= 0 && family < static_cast<int>(kFamilies.size())
               ? QLatin1String(kFamilies[family].prefix)
               : QString();
}

QString TExpriviaLog::fileName(const QString& folder, int family, const QString& date) {
    return folder + prefix(family) + date;
}

QString TExpriviaLog::localFile(const QString& windowsPath) {
    const QFileInfo exact(TAppContext::localPath(windowsPath));
    // An existing file is used as is. A path ending in a separator has no file name to match, so
    // it comes back as the absolute path.
    if (exact.isFile() || exact.fileName().isEmpty()) return exact.absoluteFilePath();
    // Compared by hand: the date box may hold characters a name filter takes as wildcards.
    const QDir folder = exact.absoluteDir();
    // Hidden files count too; the first name, in name order, that equals the wanted one ignoring
    // case wins.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.compare(exact.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(name);
    return exact.absoluteFilePath();
}

QString TExpriviaLog::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TIOError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    // The size is checked before reading, and the read is capped at kMaxLogSize as well, so a file
    // that grows after the check is still cut at the cap.
    if (file.size() > kMaxLogSize) throw TIOError(QStringLiteral("File \"%1\" is too large").arg(path));
    const QByteArray bytes = file.read(kMaxLogSize);
    if (file.error() != QFileDevice::NoError)
        throw TIOError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return TWin1252::decode(bytes);
}
