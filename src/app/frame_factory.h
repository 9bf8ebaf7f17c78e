#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class TInstrumentFrame;
class TPanelCatalog;

// Turns an instrument name into a new simulator panel placed in a container.
class TFrameFactory {
public:
    // The new panel, or nullptr when the name (compared exactly) has no simulator.
    static TInstrumentFrame* NewInstrumentFrame(const QString& aInstrumentName, QWidget* aParent,
                                                QObject* AOwner = nullptr);

    // The table as the window and the inventory ask for it.
    static const TPanelCatalog& catalog();

    // The compared names, in table order.
    static QStringList names();
    // True when the name is in the table and its simulator is built.
    static bool hasSimulator(const QString& aInstrumentName);
    // The device families without a simulator, which a Replay of a recording stands in for.
    static bool canReplay(const QString& aInstrumentName);

    // Parents the panel to the container, against its left edge at full height,
    // after the panels already there.
    static TInstrumentFrame* place(TInstrumentFrame* frame, QWidget* aParent);

    using Creator = TInstrumentFrame* (*)(QWidget* aParent, QObject* AOwner, const QString& aName);

    // The rows' operations: each creates its simulator's panel and places it.
    static TInstrumentFrame* NewBDAlarisFrame(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewEGateway_6_3_Alarms(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewMedivalArticSun5000(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewCozyBaby(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewDedalusOrmaweb(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewGECarescape(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewTetronikOscar(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewQualcommLifeCapsuleSmartlinxFrame(QWidget* aParent, QObject* AOwner,
                                                                  const QString& aName);
    static TInstrumentFrame* NewAxis(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewEGateway_7_Alarms(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewExprivia(QWidget* aParent, QObject* AOwner, const QString& aName);
    // Reads the settings file too when the executable's path holds "kestrelbox".
    static TInstrumentFrame* NewPagerGateway(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewWebAlarm(QWidget* aParent, QObject* AOwner, const QString& aName);
    static TInstrumentFrame* NewRecorder(QWidget* aParent, QObject* AOwner, const QString& aName);
    // A Replay panel; for a family without a simulator it carries the family's name.
    static TInstrumentFrame* NewReplay(QWidget* aParent, QObject* AOwner, const QString& aName);
};
