#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/fault_profile.h"

// One thing a connection does to play a reply under a fault profile.
struct TFaultStep {
    enum class TKind { Write, Pause, Reset, Close };
    TKind kind = TKind::Write;
    QByteArray bytes;
    int ms = 0;

    bool operator==(const TFaultStep&) const = default;
};

// What a reply turns into: the steps in order, and a line per fault applied.
struct TFaultPlan {
    std::vector<TFaultStep> steps;
    QStringList faults;
    // What the writes put on the wire, when the faults changed it; empty otherwise.
    QByteArray wire;

    // More than one write: each must leave at once, not wait to be gathered with the next.
    bool inPieces() const;
    // The lines that tell the pane what the faults did, each with the bytes it put on the
    // wire: a line per fault, and one with the changed bytes where there are any.
    std::vector<std::pair<QString, QByteArray>> lines() const;
};

// Turns each reply of one connection into the steps that play it under a fault
// profile. Counts the replies (for drop and reset) and holds merged ones, so
// each connection has an injector of its own.
class TFaultInjector {
public:
    // hl7: the HL7 faults apply to messages that hold an MSH segment.
    explicit TFaultInjector(bool aHl7) : fHl7(aHl7) {}

    TFaultPlan plan(const QByteArray& aReply, const TFaultProfile& aProfile);

    // The HL7 faults alone, for the pure byte changes.
    static QByteArray changeHl7(QByteArray aMessage, const TFaultProfile& aProfile, QStringList& aFaults);
    static bool isAcknowledgement(const QByteArray& aMessage);

private:
    void writeSteps(const QByteArray& aBytes, const TFaultProfile& aProfile, TFaultPlan& aPlan) const;

    bool fHl7;
    qint64 fCount = 0;
    bool fResetDone = false;
    QList<QByteArray> fHeld;
};
