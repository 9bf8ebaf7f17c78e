/*
 * Turns a snapshot of the two pumps' panel values into the gateway's XML reply, and draws the
 * random numbers that the panel's timer writes into the edits. GetResponse starts with the XML
 * declaration and appends one Pump document for each started pump. Each document comes from a
 * fixed one-line template filled by plain text replacement. Values are not escaped, so they go
 * into the document exactly as typed.
 */
#include "devices/bd_alaris_protocol.h"

#include <QRandomGenerator>

const QString TBDAlarisProtocol::kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");
const QString TBDAlarisProtocol::kSchema = QStringLiteral("http://www.carefusion.com/XML/AsenaGateway.xsd");

namespace {

// One line, no white space between tags; the quirks (single quotes around mmHg,
// "$DRUGNAME" without its closing dollar, the blank before "/>") are what pumps send.
QString pumpTemplate() {
    return QStringLiteral(R"(<Pump xmlns=")") + TBDAlarisProtocol::kSchema +
           QStringLiteral(R"(" serial_no="$SERIALNUMBER$" model="Alaris CC_G" sw_version="v4.1.4" )"
                          R"(service_date="2018-05-01" service_message="">)"
                          R"(<Status>$STATUS$</Status>)"
                          R"(<DetailedStatus mode="$STATUS$" alarm="$ALARMMESSAGE$" infusion="Infusing" />)"
                          R"(<Infusion>)"
                          R"(<Rate volume_units="ml" time_units="h">$INFUSIONRATE$</Rate>)"
                          R"(<VolumeInfused units="ml">$VOLUMEINFUSED$</VolumeInfused>)"
                          R"(<Pressure><Variable units='mmHg'>$PRESSURE$</Variable></Pressure>)"
                          R"(<TimeRemaining>$TIME$</TimeRemaining>)"
                          R"(<Drug name="$DRUGNAME"></Drug>)"
                          R"(<Syringe brand="BRAUN OMNIFIX"><Size units="ml">20</Size></Syringe>)"
                          R"(</Infusion>)"
                          R"(</Pump>)");
}

}  // namespace

QString TBDAlarisProtocol::GetPumpMessage(const TBDAlarisPump& aPump) {
    // Any state other than index 0, including -1 for a text that matches no item, reports Alarm
    // together with the alarm list's text.
    const bool infusing = aPump.stateIndex == 0;
    const std::pair<const char*, QString> replacements[] = {
        {"$INFUSIONRATE$", aPump.infusionRate},
        {"$VOLUMEINFUSED$", aPump.volumeInfused},
        {"$PRESSURE$", aPump.pressure},
        {"$TIME$", aPump.timeRemaining},
        {"$DRUGNAME", aPump.drugName},
        {"$STATUS$", infusing ? QStringLiteral("Infusing") : QStringLiteral("Alarm")},
        {"$ALARMMESSAGE$", infusing ? QStringLiteral("None") : aPump.alarm},
        {"$SERIALNUMBER$", aPump.serialNumber},
    };
    QString message = pumpTemplate();
    // Each placeholder is replaced everywhere it occurs; $STATUS$ appears twice, so both places
    // take the same text.
    for (const auto& [placeholder, value] : replacements) message.replace(QLatin1String(placeholder), value);
    return message;
}

QString TBDAlarisProtocol::GetResponse(const TBDAlarisValues& aValues) {
    QString response = kDeclaration;
    for (const TBDAlarisPump& pump : aValues.pumps)
        if (pump.started) response += GetPumpMessage(pump);
    return response;
}

TBDAlarisRandomValues TBDAlarisProtocol::randomValues(QRandomGenerator& aRandom) {
    // Drawn one after the other, in the order the edits are written.
    TBDAlarisRandomValues values{};
    // Each bound is exclusive: time remaining runs 0 to 59, rate and volume 0 to 14, and pressure
    // 0 to 9.
    values.timeRemaining = aRandom.bounded(60);
    values.infusionRate = aRandom.bounded(15);
    values.pressure = aRandom.bounded(10);
    values.volumeInfused = aRandom.bounded(15);
    return values;
}
