/*
 * Writes the input as an alarm file, reads its lines back through the folder reader, and passes
 * the alarm text through two filters, the code extraction, the code list and the automatic
 * rewrite. The checks tie the extracted code to its description and the code list's handling of
 * repeats to whether the code is empty.
 */
#include "fuzz_input.h"
#include "paging/pager_alarm_folder.h"
#include "paging/pager_protocol.h"

// One captured alarm file, through the folder scan and an automatic send.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString path = input.file(QStringLiteral("ALARM.xml"));
    // A file that cannot be written ends the run without a finding.
    if (path.isEmpty()) return 0;

    const QStringList lines = TPagerAlarmFolder::readLines(path);
    const QString text = TPagerAlarmFolder::alarmText(lines);
    const QString lastLine = lines.isEmpty() ? QString() : lines.last();
    // Two filters, one with plain values and one made of separators, so admits meets both; its
    // answer is not checked.
    for (const TPagerAlarmFilter& filter :
         {TPagerAlarmFilter{true, QStringLiteral("MULTIFORM,VPC"), QStringLiteral("ICU")},
          TPagerAlarmFilter{false, QStringLiteral(",|,"), QStringLiteral("A,,<")}})
        TPagerAlarmFolder::admits(text, lastLine, filter);

    const QString description = TPagerProtocol::description(text);
    const QString code = TPagerProtocol::alarmCode(description);
    fuzzCheck(description.contains(code));
    QStringList codes;
    QString codeList;
    // The same code is added twice, so the count below tells whether a non-empty code is kept only
    // once.
    TPagerAlarmFolder::addCode(codes, codeList, code);
    TPagerAlarmFolder::addCode(codes, codeList, code);
    // An empty code takes a turn each time it is added, and never counts as present.
    fuzzCheck(codes.size() == (code.isEmpty() ? 2 : 1));
    fuzzCheck(TPagerAlarmFolder::firstWith({text}, code) == (code.isEmpty() ? -1 : 0));

    // The rewritten text goes back through the request id and description readers, whose results
    // are not checked.
    const QString sent =
        TPagerProtocol::rewriteAutomatic(text, QStringLiteral("007"), QStringLiteral("10:15:30.123"));
    TPagerProtocol::requestId(sent);
    TPagerProtocol::description(sent);
    TPagerProtocol::labelDescription(sent);
    return 0;
}
