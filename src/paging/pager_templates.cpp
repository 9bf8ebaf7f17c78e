/*
 * Maps the gateway template names to compiled-in resource files and turns a template's stored
 * lines into outgoing text in one of three ways: each line ended by CR LF, one line alone, or all
 * lines run together. The reader the caller picks decides the bytes that are sent.
 */
#include "paging/pager_templates.h"

#include <array>

#include "core/text_lines.h"
#include "platform/errors.h"

namespace {

struct TTemplateFile {
    const char* name;
    const char* file;
};

// Names are matched exactly and case-sensitively, so the mixed spellings such as "Memohttp2" and
// "memoMan" must be used as listed.
constexpr std::array<TTemplateFile, 18> kTemplates = {{
    {"MemoHttp", "memo_http.txt"},
    {"Memohttp2", "memo_http2.txt"},
    {"MemoImg", "memo_img.txt"},
    {"MemoAlarm", "memo_alarm.txt"},
    {"memoMan", "memo_man.txt"},
    {"MemoAll", "memo_all.txt"},
    {"MemoSil", "memo_sil.txt"},
    {"MemoStartSpO2", "memo_start_spo2.txt"},
    {"MemoStopSpO2", "memo_stop_spo2.txt"},
    {"MemoStartVPC", "memo_start_vpc.txt"},
    {"MemoStopVPC", "memo_stop_vpc.txt"},
    {"MemoStartVitrac", "memo_start_vitrac.txt"},
    {"MemoStopVitrac", "memo_stop_vitrac.txt"},
    {"MemoSilence", "memo_silence.txt"},
    {"MemoCancelPagerNotification", "memo_cancel_pager_notification.txt"},
    {"MemoHeartBeat2", "memo_heart_beat2.txt"},
    {"MemoMonitor", "memo_monitor.txt"},
    {"MemoSendPagerNotification2", "memo_send_pager_notification2.txt"},
}};

}  // namespace

QStringList TPagerTemplates::lines(const QString& name) {
    // A linear search; the first matching entry's file is read from under the ":/paging/" resource
    // prefix.
    for (const TTemplateFile& entry : kTemplates)
        if (name == QLatin1String(entry.name))
            return TTextLines::readResource(QStringLiteral(":/paging/") + QLatin1String(entry.file));
    throw TError(QStringLiteral("No built-in pager template %1").arg(name));
}

QStringList TPagerTemplates::names() {
    QStringList all;
    for (const TTemplateFile& entry : kTemplates) all << QLatin1String(entry.name);
    return all;
}

QString TPagerTemplates::asText(const QStringList& lines) {
    QString text;
    // For the lines "a" and "b" the text is "a\r\nb\r\n"; an empty list gives an empty string.
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

QString TPagerTemplates::oneLine(const QStringList& lines, int n) {
    // value() turns an n of 0, a negative n or one past the last line into an empty string instead
    // of failing.
    return lines.value(n - 1);
}

QString TPagerTemplates::joined(const QStringList& lines) {
    return lines.join(QString());
}
