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
// so a change reaches the next reply and never half of one.
class TFaultsBox : public QWidget {
    Q_OBJECT
public:
    explicit TFaultsBox(QWidget* parent = nullptr);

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
    QGridLayout* fGrid;
    QLineEdit* eFaultDelay;
    QLineEdit* eFaultDrop;
    QLineEdit* eFaultReset;
    QCheckBox* cbFaultResetOnce;
    QCheckBox* cbFaultClose;
    QLineEdit* eFaultSplit;
    QLineEdit* eFaultSplitGap;
    QLineEdit* eFaultMerge;
    QLineEdit* eFaultGarbage;
    QLineEdit* eFaultTruncate;
    // Hidden until showHl7().
    QList<QWidget*> fHl7Controls;
    QComboBox* cbFaultAck;
    QCheckBox* cbFaultNoAck;
    QCheckBox* cbFaultWrongId;
    QCheckBox* cbFaultNoFS;
    QCheckBox* cbFaultNoCR;
    QCheckBox* cbFaultTwice;
    TPanelValues<TFaultProfile> fValues;
};
