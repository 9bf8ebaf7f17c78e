#pragma once

#include <QString>
#include <array>

class QRandomGenerator;

// What one pump contributes to a reply: the texts of its controls as typed.
struct TBDAlarisPump {
    bool started = false;
    QString serialNumber;
    QString infusionRate;
    QString volumeInfused;
    QString pressure;
    QString timeRemaining;
    QString drugName;
    // The selected index of the state list; -1 when the typed text is none of its items.
    int stateIndex = 0;
    QString alarm;
};

// Everything one reply is built from, read from the panel at one moment.
struct TBDAlarisValues {
    std::array<TBDAlarisPump, 2> pumps;
};

// One draw of the random-value timer, in the order the edits are written.
struct TBDAlarisRandomValues {
    int timeRemaining;
    int infusionRate;
    int pressure;
    int volumeInfused;
};

// The pump gateway's status reply.
class TBDAlarisProtocol {
public:
    static constexpr quint16 kDefaultPort = 5020;
    // Taken when the port text is no number.
    static constexpr quint16 kFallbackPort = 5123;
    static const QString kDeclaration;
    static const QString kSchema;

    // The pump's document: the template with its placeholders replaced, in a fixed
    // order and unescaped, so a value holding a later placeholder is replaced again.
    static QString GetPumpMessage(const TBDAlarisPump& aPump);
    // The declaration, then the document of each started pump; the request is not read.
    static QString GetResponse(const TBDAlarisValues& aValues);

    static TBDAlarisRandomValues randomValues(QRandomGenerator& aRandom);
};
