#include "core/append_files.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>
#include <mutex>

#include "platform/errors.h"

namespace {

// Hourly and daily names move on and panels come and go, so past this many the
// files no longer written are closed with the rest.
constexpr size_t kMaxOpen = 64;

std::mutex gLock;
std::map<QString, std::unique_ptr<QFile>> gFiles;

QFile& openFile(const QString& aPath) {
    // A file removed (or replaced) while open is made anew, as an open per line would.
    auto found = gFiles.find(aPath);
    if (found != gFiles.end() && QFileInfo(aPath).isFile()) return *found->second;
    if (found != gFiles.end()) gFiles.erase(found);
    if (gFiles.size() >= kMaxOpen) gFiles.clear();
    auto file = std::make_unique<QFile>(aPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw TIOError(QStringLiteral("Cannot open %1: %2").arg(aPath, file->errorString()));
    return *gFiles.emplace(aPath, std::move(file)).first->second;
}

}  // namespace

void TAppendFiles::append(const QString& aPath, const QByteArray& aBytes) {
    // A relative name means another file once the working folder changes.
    const QString path = QFileInfo(aPath).absoluteFilePath();
    std::lock_guard lock(gLock);
    QFile& file = openFile(path);
    if (file.write(aBytes) == aBytes.size() && file.flush()) return;
    const QString error = file.errorString();
    gFiles.erase(path);
    throw TIOError(QStringLiteral("Cannot write %1: %2").arg(aPath, error));
}

int TAppendFiles::openCount() {
    std::lock_guard lock(gLock);
    return int(gFiles.size());
}
