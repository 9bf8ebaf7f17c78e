#include "paging/web_alarm_kill_script.h"

#include <QFile>
#include <QFileInfo>

#include "platform/app_context.h"
#include "platform/errors.h"

namespace {

#ifdef Q_OS_WIN
const QString kScript = QStringLiteral("\\zephlen\\temp\\kg.bat");
#else
const QString kScript = QStringLiteral("\\zephlen\\temp\\kg.sh");
// The browser's program name as the task-kill tool looks for it here.
#ifdef Q_OS_MACOS
const QString kBrowser = QStringLiteral("Google Chrome");
#else
const QString kBrowser = QStringLiteral("chrome");
#endif

// One shell word, whatever the text holds.
QString quoted(QString aText) {
    return '\'' + aText.replace('\'', QLatin1String("'\\''")) + '\'';
}
#endif

}  // namespace

QString TWebAlarmKillScript::path() {
    return TAppContext::localPath(kScript);
}

QByteArray TWebAlarmKillScript::content() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\\zephlen\\killtask.exe chrome.exe\r\nexit\r\n");
#else
    // The drive root is a path and nothing more: quoted, it cannot add a command.
    const QString tool = TAppContext::localPath(QStringLiteral("\\zephlen\\killtask"));
    return (quoted(tool) + ' ' + quoted(kBrowser) + QLatin1String("\nexit\n")).toUtf8();
#endif
}

void TWebAlarmKillScript::ensure() {
    const QString file = path();
    if (QFileInfo::exists(file)) return;
    QFile script(file);
    const auto failed = [&] {
        return TIOError(QStringLiteral("Cannot create file \"%1\". %2").arg(file, script.errorString()));
    };
    if (!script.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw failed();
    const QByteArray lines = content();
    if (script.write(lines) != lines.size() || !script.flush()) {
        const TIOError error = failed();
        // A half-written script would otherwise be run as it is from then on.
        script.remove();
        throw error;
    }
}
