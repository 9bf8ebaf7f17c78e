#pragma once

#include <QString>

// The pump document as the middleware must see it, written out from the
// device's own format rather than from the template the simulator fills.
struct TExpectedPump {
    QString serial;
    QString status;
    QString alarm;
    QString rate;
    QString volume;
    QString pressure;
    QString time;
    QString drug;

    QString document() const {
        return QStringLiteral(
                   "<Pump xmlns=\"http://www.carefusion.com/XML/AsenaGateway.xsd\" serial_no=\"%1\" "
                   "model=\"Alaris CC_G\" sw_version=\"v4.1.4\" service_date=\"2018-05-01\" "
                   "service_message=\"\">"
                   "<Status>%2</Status><DetailedStatus mode=\"%2\" alarm=\"%3\" infusion=\"Infusing\" />"
                   "<Infusion><Rate volume_units=\"ml\" time_units=\"h\">%4</Rate>"
                   "<VolumeInfused units=\"ml\">%5</VolumeInfused>"
                   "<Pressure><Variable units='mmHg'>%6</Variable></Pressure>"
                   "<TimeRemaining>%7</TimeRemaining><Drug name=\"%8\"></Drug>"
                   "<Syringe brand=\"BRAUN OMNIFIX\"><Size "
                   "units=\"ml\">20</Size></Syringe></Infusion></Pump>")
            .arg(serial, status, alarm, rate, volume, pressure, time, drug);
    }
};

inline const QString kExpectedDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The two pumps as the panel starts.
inline TExpectedPump expectedPump1() {
    return {"1350-00336", "Infusing", "None", "6.0", "5.94", "1.0", "30", "Adrenalin"};
}
inline TExpectedPump expectedPump2() {
    return {"2350-05341", "Infusing", "None", "21.0", "12.6", "2.0", "5", "Saline"};
}
