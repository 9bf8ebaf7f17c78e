/*
 * Holds the WebAlarm panel's pure rules: reading the seconds and repeat boxes as numbers, choosing
 * the phase by comparing the timer's current interval with both boxes, and toggling the address
 * between Save and Logout.
 */
#include "paging/web_alarm_cycle.h"

#include <algorithm>
#include <limits>

bool TWebAlarmCycle::canStart(const QString& aOpenText, const QString& aCloseText) {
    return aOpenText != aCloseText;
}

QString TWebAlarmCycle::refusal() {
    return QStringLiteral("Start and Stop seconds must be different");
}

int TWebAlarmCycle::intervalMs(const QString& aSecondsText, int aFallbackSeconds) {
    bool ok = false;
    const int seconds = aSecondsText.toInt(&ok, 10);
    // "abc" with a fallback of 5 gives 5000; "-2" is clamped to 0, and a huge value to the largest
    // whole-second count that still fits an int.
    if (!ok) return aFallbackSeconds * 1000;
    // A timer interval is an int of milliseconds; below zero it never fires.
    constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return std::clamp(seconds, 0, kMaxSeconds) * 1000;
}

TWebAlarmCycle::TPhase TWebAlarmCycle::phase(int aIntervalMs, const QString& aOpenText,
                                             const QString& aCloseText) {
    // Close is tested first: with an open text of "05" and a close text of "5", START is allowed
    // because the texts differ, both give 5000, and close wins.
    if (aIntervalMs == intervalMs(aCloseText, kDefaultCloseSeconds)) return TPhase::Close;
    if (aIntervalMs == intervalMs(aOpenText, kDefaultOpenSeconds)) return TPhase::Open;
    return TPhase::None;
}

int TWebAlarmCycle::repeat(const QString& aText) {
    bool ok = false;
    const int value = aText.toInt(&ok, 10);
    return ok ? value : 0;
}

int TWebAlarmCycle::openings(const QString& aRepeatText) {
    const int value = repeat(aRepeatText);
    // Zero or no number gives 1; a negative repeat gives 0, so the open phase opens nothing and
    // goes straight to the close timer.
    return value == 0 ? 1 : std::max(value, 0);
}

TWebAlarmCycle::TOpening TWebAlarmCycle::next(const QString& aAddress) {
    QString address = aAddress;
    // Every occurrence is replaced; an address holding neither word comes back unchanged, listed
    // as " Logout ".
    if (address.contains(QLatin1String("Save")))
        return {address.replace(QLatin1String("Save"), QLatin1String("Logout")), QStringLiteral(" Logint ")};
    return {address.replace(QLatin1String("Logout"), QLatin1String("Save")), QStringLiteral(" Logout ")};
}

QString TWebAlarmCycle::stopWord() {
    return QStringLiteral(" stop ");
}

QString TWebAlarmCycle::line(const QDateTime& aTime, const QString& aWord) {
    return aTime.toString(QStringLiteral("hh:mm:ss")) + aWord;
}
