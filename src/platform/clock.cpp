/*
 * Serves "now" from a replaceable source behind a mutex, else the system clock, and formats times
 * for traffic lines and for exact timestamps.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex gLock;
std::function<QDateTime()> gSource;

}  // namespace

QDateTime TClock::now() {
    std::lock_guard lock(gLock);
    // The source runs while the lock is held, so it must not call now or set itself.
    return gSource ? gSource() : QDateTime::currentDateTime();
}

void TClock::set(std::function<QDateTime()> source) {
    std::lock_guard lock(gLock);
    gSource = std::move(source);
}

void TClock::reset() {
    set({});
}

QString TClock::timeOfDay(const QDateTime& aTime, char aSeparator) {
    const QTime time = aTime.time();
    const int parts[] = {time.hour(), time.minute(), time.second()};
    // Starts as eight separators and fills the digit slots 0-1, 3-4 and 6-7: 9:05:07 with '.'
    // gives "09.05.07".
    QString text(8, QChar(aSeparator));
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QChar('0' + parts[i] / 10);
        text[i * 3 + 1] = QChar('0' + parts[i] % 10);
    }
    return text;
}

QString TClock::withOffset(const QDateTime& aTime) {
    // The offset is in seconds: five hours west is -18000, 300 minutes, so "-05:00"; a zero offset
    // takes '+'.
    const int offset = aTime.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return aTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
