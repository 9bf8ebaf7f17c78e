/*
 * Serves the built-in eGateway texts from the compiled-in ":/hl7/" resources: alarm templates by
 * version entry, the result template, and the initial lines of the hidden editors. A fixed table
 * maps each editor control name to its resource file. Lookups walk that table in order and throw
 * TError on an unknown name, just as alarm throws for an entry with no template of its own.
 */
#include "hl7/egateway_templates.h"

#include <array>

#include "core/text_lines.h"
#include "platform/errors.h"

namespace {

struct TEditorFile {
    const char* name;
    const char* file;
};

// Eleven editors with distinct names. editorNames lists them in table order, and editor's linear
// search stops at the single match.
constexpr std::array<TEditorFile, 11> kEditors = {{
    {"ART_WF", "egateway_wf_art.txt"},
    {"RR_WF", "egateway_wf_rr.txt"},
    {"HR_WF", "egateway_wf_hr.txt"},
    {"T1_WF", "egateway_wf_t1.txt"},
    {"EtCO2_WF", "egateway_wf_etco2.txt"},
    {"NIBP_WF", "egateway_wf_nibp.txt"},
    {"SpO2_WF", "egateway_wf_spo2.txt"},
    {"test_WF", "egateway_wf_testing.txt"},
    {"test_CMS", "egateway_wf_cms.txt"},
    {"test_fromfile", "egateway_from_file.txt"},
    {"MemoResults", "egateway_trace.txt"},
}};

QStringList resource(const QString& file) {
    return TTextLines::readResource(QStringLiteral(":/hl7/") + file);
}

}  // namespace

QStringList TeGatewayTemplates::versionCaptions() {
    // Two captions carry two blanks after "eGateway", as the gateway's own version list does.
    return {QStringLiteral("eGateway <= 6.3"),
            QStringLiteral("eGateway > 6.3"),
            QStringLiteral("eGateway  7"),
            QStringLiteral("eGateway  7.1"),
            QStringLiteral("eGateway 7.1 using ROOM Number"),
            QStringLiteral("eGateway 6.5 no ADT"),
            QStringLiteral("eGateway 7.1 from folder"),
            QStringLiteral("eGateway Tester")};
}

// The trace entry (6) has no file of its own, so it is refused together with any entry outside 0
// to 7 before a resource name is built. For example, version 2 reads ":/hl7/egateway_alarm_2.txt".
QStringList TeGatewayTemplates::alarm(int version) {
    if (version < 0 || version >= kVersionCount || version == kTraceVersion)
        throw TError(QStringLiteral("No built-in alarm template for version entry %1").arg(version));
    return resource(QStringLiteral("egateway_alarm_%1.txt").arg(version));
}

QStringList TeGatewayTemplates::result() {
    return resource(QStringLiteral("egateway_result.txt"));
}

QStringList TeGatewayTemplates::editorNames() {
    QStringList names;
    for (const TEditorFile& editor : kEditors) names << QLatin1String(editor.name);
    return names;
}

QStringList TeGatewayTemplates::editor(const QString& name) {
    // Names compare exactly, case included, so "hr_wf" is not found and throws.
    for (const TEditorFile& editor : kEditors)
        if (name == QLatin1String(editor.name)) return resource(QLatin1String(editor.file));
    throw TError(QStringLiteral("No built-in editor text %1").arg(name));
}
