#include "lab/control_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes the folder and its parents; the last one is the user's own and only theirs.
bool privateFolder(const QString& path, QString& error) {
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot make the folder %1: %2").arg(path, systemError());
        return false;
    }
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        error = QStringLiteral("the folder %1 is not the user's own").arg(path);
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        error = QStringLiteral("cannot make the folder %1 private: %2").arg(path, systemError());
        return false;
    }
    return true;
}

}  // namespace

QByteArray TControlToken::generate() {
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toHex();
}

QString TControlToken::folder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime + QStringLiteral("/tessaly");
    return QDir::homePath() + QStringLiteral("/.local/state/tessaly");
}

QString TControlToken::write(const QByteArray& token, quint16 port, QString& error) {
    const QString where = folder();
    if (!privateFolder(where, error)) return {};
    const QString path = QStringLiteral("%1/control-%2.token").arg(where).arg(port);
    const QByteArray native = QFile::encodeName(path);
    // A file left by a run that was killed goes; the new one is made afresh, never followed.
    ::unlink(native.constData());
    const int descriptor =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = QStringLiteral("cannot write the control token to %1: %2").arg(path, systemError());
        return {};
    }
    const QByteArray line = token + '\n';
    const bool written = ::write(descriptor, line.constData(), size_t(line.size())) == line.size();
    ::close(descriptor);
    if (!written) {
        error = QStringLiteral("cannot write the control token to %1").arg(path);
        ::unlink(native.constData());
        return {};
    }
    return path;
}

QByteArray TControlToken::read(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the control token file %1: %2").arg(path, file.errorString());
        return {};
    }
    // A mounted Secret or a pipe is read as far as a token can reach.
    const QByteArray head = file.read(kMaxFileBytes);
    // The first line; a Secret's file often has no line end at all.
    const qsizetype lineEnd = head.indexOf('\n');
    const QByteArray token = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed();
    if (token.isEmpty()) error = QStringLiteral("the control token file %1 holds no token").arg(path);
    return token;
}
