#pragma once

#include <QList>
#include <QWidget>

#include "core/fault_profile.h"
#include "core/panel_values.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QToolButton;

// The "Faults" group of a panel: folded away and off until a user opens it and
// turns a fault on. Connection threads read the profile whole with profile(),
// so a change reaches the next reply and never half of one. Its controls are made
// when it first opens, or when the automation names one: most panels of a ward never
// play a fault.
class TFaultsBox : public QWidget {
    Q_OBJECT
public:
    explicit TFaultsBox(QWidget* parent = nullptr);

    // Whether the name is one of the group's controls, made or not.
    static bool isFaultControl(const QString& aName);
    // Makes the controls if they are not made yet; returns whether it made them now.
    bool makeControls();
    // Shows the HL7 faults too.
    void showHl7();
    // Any thread.
    TFaultProfile profile() const { return fValues.get(); }

private:
    void scrollIntoView();
    QLineEdit* number(const char* aName, const QString& aCaption, int aMax, int aRow, int aColumn);
    QCheckBox* tick(const char* aName, const QString& aCaption, int aRow, int aColumn);
    TFaultProfile read() const;

    QToolButton* bFaults;
    QFrame* pFaults;
    bool fHl7 = false;
    // Null until makeControls().
    QGridLayout* fGrid = nullptr;
    QLineEdit* eFaultDelay = nullptr;
    QLineEdit* eFaultDrop = nullptr;
    QLineEdit* eFaultReset = nullptr;
    QCheckBox* cbFaultResetOnce = nullptr;
    QCheckBox* cbFaultClose = nullptr;
    QLineEdit* eFaultSplit = nullptr;
    QLineEdit* eFaultSplitGap = nullptr;
    QLineEdit* eFaultMerge = nullptr;
    QLineEdit* eFaultGarbage = nullptr;
    QLineEdit* eFaultTruncate = nullptr;
    // Hidden unless showHl7().
    QList<QWidget*> fHl7Controls;
    QComboBox* cbFaultAck = nullptr;
    QCheckBox* cbFaultNoAck = nullptr;
    QCheckBox* cbFaultWrongId = nullptr;
    QCheckBox* cbFaultNoFS = nullptr;
    QCheckBox* cbFaultNoCR = nullptr;
    QCheckBox* cbFaultTwice = nullptr;
    TPanelValues<TFaultProfile> fValues;
};
