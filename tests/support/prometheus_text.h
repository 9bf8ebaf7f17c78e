#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The Prometheus text format (version 0.0.4) read strictly, as a scraper would, so a test
// sees what a cluster's monitoring would refuse.
struct TPrometheusText {
    // Each sample by its name and unescaped labels in their order: "name{a=x,b=y}" ("name" bare).
    QMap<QString, double> samples;
    // Each family's TYPE.
    QMap<QString, QString> types;
    // Every line a scraper would refuse, with its number.
    QStringList errors;

    static TPrometheusText parse(const QByteArray& text);
};
