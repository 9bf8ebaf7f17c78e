/*
 * Collects test cases in memory and renders them on request as a JUnit XML report, which write()
 * replaces on disk whole. xml() first counts failures and total time. It then opens both the
 * testsuites and the testsuite element with the same figures and writes one testcase per add(), in
 * call order. writeEndDocument closes the elements that are still open.
 */
#include "lab/junit_report.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

const QString kSuite = QStringLiteral("tessaly");

QString seconds(double value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

void TJUnitReport::add(const QString& name, double seconds, const QString& failure) {
    fCases << TCase{name, seconds, failure};
}

QByteArray TJUnitReport::xml() const {
    qsizetype failures = 0;
    double total = 0;
    for (const TCase& testCase : fCases) {
        failures += testCase.failure.isEmpty() ? 0 : 1;
        total += testCase.seconds;
    }
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    for (const char* element : {"testsuites", "testsuite"}) {
        xml.writeStartElement(QLatin1String(element));
        xml.writeAttribute("name", kSuite);
        xml.writeAttribute("tests", QString::number(fCases.size()));
        xml.writeAttribute("failures", QString::number(failures));
        xml.writeAttribute("errors", "0");
        // Times use three decimals: cases of 0.5 and 1.25 seconds give a total of "1.750".
        xml.writeAttribute("time", seconds(total));
    }
    for (const TCase& testCase : fCases) {
        xml.writeStartElement("testcase");
        xml.writeAttribute("name", testCase.name);
        xml.writeAttribute("classname", kSuite);
        xml.writeAttribute("time", seconds(testCase.seconds));
        if (!testCase.failure.isEmpty()) {
            xml.writeStartElement("failure");
            xml.writeAttribute("message", testCase.failure);
            xml.writeCharacters(testCase.failure);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return text;
}

QString TJUnitReport::write() const {
    QSaveFile file(fPath);
    // QSaveFile writes to a temporary file and commit() moves it into place, so on any failure the
    // earlier report stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml()) < 0 || !file.commit())
        return QStringLiteral("cannot write JUnit report %1: %2").arg(fPath, file.errorString());
    return {};
}
