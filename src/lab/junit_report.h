#pragma once

#include <QList>
#include <QString>

// The run's expectations as a JUnit XML report, one test case each, in the form
// CI systems read from GoogleTest.
class TJUnitReport {
public:
    explicit TJUnitReport(QString path) : fPath(std::move(path)) {}

    // An empty failure is a pass.
    void add(const QString& name, double seconds, const QString& failure);
    // Replaces the file whole; returns an error text, empty when written.
    QString write() const;
    // The report's text.
    QByteArray xml() const;

private:
    struct TCase {
        QString name;
        double seconds;
        QString failure;
    };

    QString fPath;
    QList<TCase> fCases;
};
