#pragma once

#include <QDateTime>
#include <QString>

// The rules of the WebAlarm browser cycle: which phase a tick runs, how the
// address alternates between its two forms, and how each step is listed.
class TWebAlarmCycle {
public:
    static constexpr int kDefaultOpenSeconds = 1;
    static constexpr int kDefaultCloseSeconds = 5;

    enum class TPhase { Close, Open, None };

    // One opening: the address in its other form and the word that lists it.
    struct TOpening {
        QString address;
        QString word;
    };

    // START is refused when the two seconds texts are the same text.
    static bool canStart(const QString& aOpenText, const QString& aCloseText);
    static QString refusal();

    // The text as whole seconds in milliseconds; aFallbackSeconds when it is no number.
    static int intervalMs(const QString& aSecondsText, int aFallbackSeconds);
    // The close phase wins when both texts give the same interval.
    static TPhase phase(int aIntervalMs, const QString& aOpenText, const QString& aCloseText);

    // The repeat text as a number; 0 when it is no number.
    static int repeat(const QString& aText);
    // Openings in one open phase: the repeat, at least one when it is 0.
    static int openings(const QString& aRepeatText);

    // "Save" becomes "Logout" (listed " Logint "); otherwise "Logout" becomes "Save" (listed " Logout ").
    static TOpening next(const QString& aAddress);

    static QString stopWord();
    // "hh:nn:ss" and the word.
    static QString line(const QDateTime& aTime, const QString& aWord);
};
