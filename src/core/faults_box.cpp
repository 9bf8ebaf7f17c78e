/*
 * Builds a panel's folded Faults group and reads its controls into a TFaultProfile. The
 * constructor makes only the toggle button and the hidden frame. The first open, or a call from
 * outside, runs makeControls(), which builds the grid once and hands its controls to fValues,
 * built around read(). read() leaves every fault off until the controls exist, and leaves the HL7
 * fields off until showHl7().
 */
#include "core/faults_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/widgets.h"

namespace {

// Validator tops: ten minutes in milliseconds, one mebibyte, and a thousand replies.
const int kMaxMs = 600000;
const int kMaxBytes = 1024 * 1024;
const int kMaxCount = 1000;
// The combo entry that keeps MSA-1 as the message has it: ackCode stays empty.
const QString kAsBuilt = QStringLiteral("as built");

// Text typed by the automation skips the validator; out of range counts as its bound.
int value(const QLineEdit* aEdit) {
    const auto* validator = static_cast<const QIntValidator*>(aEdit->validator());
    // Blank or non-numeric text gives 0, which is off; "700000" in a delay box clamps to 600000.
    // The cast relies on number() giving every edit a QIntValidator.
    return std::clamp(aEdit->text().trimmed().toInt(), 0, validator->top());
}

}  // namespace

TFaultsBox::TFaultsBox(QWidget* parent) : QWidget(parent), fValues([this] { return read(); }) {
    setObjectName("pFaultsBox");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 4, 8, 4);
    bFaults = named(new QToolButton(this), "bFaults");
    bFaults->setText(QStringLiteral("Faults"));
    bFaults->setCheckable(true);
    bFaults->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bFaults->setArrowType(Qt::RightArrow);
    bFaults->setAutoRaise(true);
    layout->addWidget(bFaults, 0, Qt::AlignLeft);

    pFaults = named(new QFrame(this), "pFaults");
    pFaults->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(pFaults);
    pFaults->hide();

    connect(bFaults, &QToolButton::toggled, this, [this](bool aOpen) {
        // Only the first open builds anything; later toggles find fGrid set and just show or hide
        // the frame.
        if (aOpen) makeControls();
        bFaults->setArrowType(aOpen ? Qt::DownArrow : Qt::RightArrow);
        pFaults->setVisible(aOpen);
        // Scrolling waits one event-loop turn, so the frame shown just now can be laid out first.
        if (aOpen) QTimer::singleShot(0, this, [this] { scrollIntoView(); });
    });
    // No controls yet, so read() yields the all-off profile here.
    fValues.refresh();
}

bool TFaultsBox::isFaultControl(const QString& aName) {
    // Every control of the group is named so.
    return aName.startsWith(QLatin1String("eFault")) || aName.startsWith(QLatin1String("cbFault"));
}

bool TFaultsBox::makeControls() {
    // fGrid doubles as the made flag; a second call changes nothing and returns false.
    if (fGrid) return false;
    fGrid = new QGridLayout(pFaults);
    // The last two arguments are grid row and column; a number fills its column and the next with
    // caption and edit, so columns 0 and 2 sit side by side.
    eFaultDelay = number("eFaultDelay", QStringLiteral("Delay (ms)"), kMaxMs, 0, 0);
    eFaultDrop = number("eFaultDrop", QStringLiteral("Drop one in"), kMaxCount, 1, 0);
    eFaultReset = number("eFaultReset", QStringLiteral("Reset every"), kMaxCount, 2, 0);
    cbFaultResetOnce = tick("cbFaultResetOnce", QStringLiteral("Once"), 2, 2);
    eFaultSplit = number("eFaultSplit", QStringLiteral("Split (bytes)"), kMaxBytes, 3, 0);
    eFaultSplitGap = number("eFaultSplitGap", QStringLiteral("Gap (ms)"), kMaxMs, 3, 2);
    eFaultMerge = number("eFaultMerge", QStringLiteral("Merge"), kMaxCount, 0, 2);
    eFaultGarbage = number("eFaultGarbage", QStringLiteral("Garbage (bytes)"), kMaxBytes, 4, 0);
    eFaultTruncate = number("eFaultTruncate", QStringLiteral("Truncate to (bytes)"), kMaxBytes, 4, 2);
    cbFaultClose = tick("cbFaultClose", QStringLiteral("Close after reply"), 1, 2);

    auto* ackCaption = new QLabel(QStringLiteral("Acknowledgement"), pFaults);
    fGrid->addWidget(ackCaption, 5, 0);
    cbFaultAck = named(new QComboBox(pFaults), "cbFaultAck");
    cbFaultAck->addItems({kAsBuilt, QStringLiteral("AA"), QStringLiteral("AE"), QStringLiteral("AR")});
    fGrid->addWidget(cbFaultAck, 5, 1);
    cbFaultNoAck = tick("cbFaultNoAck", QStringLiteral("No acknowledgement"), 5, 2);
    cbFaultWrongId = tick("cbFaultWrongId", QStringLiteral("Wrong MSA-2 control id"), 6, 0);
    cbFaultTwice = tick("cbFaultTwice", QStringLiteral("Send twice"), 6, 2);
    cbFaultNoFS = tick("cbFaultNoFS", QStringLiteral("No FS"), 7, 0);
    cbFaultNoCR = tick("cbFaultNoCR", QStringLiteral("No trailing CR"), 7, 2);
    fHl7Controls = {ackCaption,   cbFaultAck,  cbFaultNoAck, cbFaultWrongId,
                    cbFaultTwice, cbFaultNoFS, cbFaultNoCR};
    // Built after showHl7(), the HL7 controls show at once; built before it, showHl7() shows them
    // later.
    for (QWidget* control : fHl7Controls) control->setVisible(fHl7);
    // Boxes keep their own width; the room left over goes to the right.
    fGrid->setColumnStretch(4, 1);
    // All sixteen controls that read() looks at.
    fValues.watch(this, {eFaultDelay, eFaultDrop, eFaultReset, cbFaultResetOnce, cbFaultClose, eFaultSplit,
                         eFaultSplitGap, eFaultMerge, eFaultGarbage, eFaultTruncate, cbFaultAck, cbFaultNoAck,
                         cbFaultWrongId, cbFaultNoFS, cbFaultNoCR, cbFaultTwice});
    return true;
}

void TFaultsBox::scrollIntoView() {
    // Opened below the fold, the box would change nothing the user sees.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(widget)) {
            // Activating the content's layout first gives the frame just shown its geometry before
            // the scroll is worked out.
            if (QLayout* layout = area->widget() ? area->widget()->layout() : nullptr) layout->activate();
            area->ensureWidgetVisible(pFaults, 0, 0);
            // The button goes last, so when the frame is taller than the view the scroll ends with
            // the button in sight.
            area->ensureWidgetVisible(bFaults, 0, 0);
            return;
        }
}

void TFaultsBox::showHl7() {
    fHl7 = true;
    for (QWidget* control : fHl7Controls) control->show();
    // The HL7 fields now count in read(), so the profile is worked out again.
    fValues.refresh();
}

QLineEdit* TFaultsBox::number(const char* aName, const QString& aCaption, int aMax, int aRow, int aColumn) {
    fGrid->addWidget(new QLabel(aCaption, pFaults), aRow, aColumn);
    auto* edit = named(new QLineEdit(pFaults), aName);
    // The validator is parented to the edit and caps typing at aMax; value() reads the same top
    // for its clamp.
    edit->setValidator(new QIntValidator(0, aMax, edit));
    edit->setPlaceholderText(QStringLiteral("off"));
    edit->setFixedWidth(80);
    fGrid->addWidget(edit, aRow, aColumn + 1);
    return edit;
}

QCheckBox* TFaultsBox::tick(const char* aName, const QString& aCaption, int aRow, int aColumn) {
    auto* box = named(new QCheckBox(aCaption, pFaults), aName);
    // A tick spans two columns, the room of a caption and its edit.
    fGrid->addWidget(box, aRow, aColumn, 1, 2, Qt::AlignLeft);
    return box;
}

TFaultProfile TFaultsBox::read() const {
    TFaultProfile profile;
    // Not made yet: every fault is off.
    if (!fGrid) return profile;
    profile.delayMs = value(eFaultDelay);
    profile.dropEvery = value(eFaultDrop);
    profile.resetEvery = value(eFaultReset);
    profile.resetOnce = cbFaultResetOnce->isChecked();
    profile.closeAfter = cbFaultClose->isChecked();
    profile.splitBytes = value(eFaultSplit);
    profile.splitGapMs = value(eFaultSplitGap);
    profile.mergeCount = value(eFaultMerge);
    profile.garbageBytes = value(eFaultGarbage);
    profile.truncateBytes = value(eFaultTruncate);
    if (fHl7) {
        // Any entry other than "as built" is a code, stored as is for changeHl7 to write into
        // MSA-1.
        if (cbFaultAck->currentText() != kAsBuilt) profile.ackCode = cbFaultAck->currentText();
        profile.noAck = cbFaultNoAck->isChecked();
        profile.wrongControlId = cbFaultWrongId->isChecked();
        profile.noEndBlock = cbFaultNoFS->isChecked();
        profile.noTrailingCr = cbFaultNoCR->isChecked();
        profile.twice = cbFaultTwice->isChecked();
    }
    return profile;
}
