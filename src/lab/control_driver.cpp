/*
 * Gives automation a user's view of widgets. kind names a widget by the first class it matches,
 * text and value read it, and set, tick, choose and click change it through the same clicks and
 * signals a user's input produces. Every change checks that the control is enabled and of a
 * fitting kind, throwing TError otherwise, so a script fails where a user would be stuck. Panels
 * are found by walking parents up to a TInstrumentFrame.
 */
#include "lab/control_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "core/event_list.h"
#include "core/instrument_frame.h"
#include "core/string_utils.h"
#include "platform/errors.h"
#include "window/traffic_model.h"
#include "window/traffic_view.h"

namespace {

QList<QRadioButton*> radios(const QWidget* group) {
    // The search is recursive, so radios nested in frames inside the group count.
    return group->findChildren<QRadioButton*>(QString(), Qt::FindChildrenRecursively);
}

void requireEnabled(const QWidget* control) {
    if (!control->isEnabled()) throw TError("disabled control " + control->objectName());
}

[[noreturn]] void wrongKind(const QWidget* control, const QString& action) {
    const QString kind = TControlDriver::kind(control);
    throw TError(
        QStringLiteral("wrong kind: %1 is %2, cannot %3")
            .arg(control->objectName(), kind.isEmpty() ? QStringLiteral("not a control") : kind, action));
}

// An item given as caption, or else as a number counted from 0.
int findItem(const QStringList& captions, const QString& item) {
    // Captions win over numbers: with items "1" and "0", "0" picks index 1. A number counts only
    // in range, so among three items "2" gives 2 and "3" throws.
    const int byCaption = static_cast<int>(captions.indexOf(item));
    if (byCaption >= 0) return byCaption;
    bool isNumber = false;
    const int index = item.toInt(&isNumber);
    if (isNumber && index >= 0 && index < captions.size()) return index;
    throw TError("no such item: " + item);
}

// A document's text as the pane's cell shows a message, reading no further than that.
QString shownText(const QTextDocument* document) {
    QString head;
    // The loop stops once the head passes kShownLimit, so a long document is not copied whole; its
    // full length still reaches shownMessage.
    for (QTextBlock block = document->begin(); block.isValid() && head.size() <= TTrafficModel::kShownLimit;
         block = block.next()) {
        if (block != document->begin()) head += '\n';
        head += block.text();
    }
    // The count includes the last block's separator, which the text does not.
    return TTrafficModel::shownMessage(head, document->characterCount() - 1);
}

}  // namespace

QString TControlDriver::kind(const QWidget* control) {
    // Radio and check buttons are QAbstractButtons too, so they are tested first; otherwise both
    // would read as "button".
    if (qobject_cast<const QRadioButton*>(control)) return "radio";
    if (qobject_cast<const QCheckBox*>(control)) return "check";
    if (qobject_cast<const QAbstractButton*>(control)) return "button";
    if (qobject_cast<const QComboBox*>(control)) return "combo";
    if (qobject_cast<const QLineEdit*>(control)) return "edit";
    // QPlainTextEdit does not derive from QTextEdit, so both are tested.
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
        qobject_cast<const TTrafficView*>(control) || qobject_cast<const TEventList*>(control))
        return "memo";
    if (qobject_cast<const QListWidget*>(control)) return "list";
    if (qobject_cast<const QLabel*>(control)) return "label";
    // A group box counts only when it holds radio buttons; otherwise it has no kind and is neither
    // listed nor driven.
    if (qobject_cast<const QGroupBox*>(control) && !radios(control).isEmpty()) return "radiogroup";
    return {};
}

QStringList TControlDriver::text(const QWidget* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return {button->text()};
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return {combo->currentText()};
    // A masked box (a key, a password) never shows its text, not even while it is being edited.
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return {edit->echoMode() == QLineEdit::Normal ? edit->text() : QStringLiteral("(hidden)")};
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control)) return memo->toPlainText().split('\n');
    if (auto* view = qobject_cast<const TTrafficView*>(control)) return view->lines();
    if (auto* list = qobject_cast<const TEventList*>(control)) return list->lines();
    if (auto* memo = qobject_cast<const QTextEdit*>(control)) return memo->toPlainText().split('\n');
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        // A headless panel writes its status line only when something reads it.
        for (QWidget* widget = label->parentWidget(); widget; widget = widget->parentWidget())
            if (auto* panel = qobject_cast<TInstrumentFrame*>(widget)) {
                // Only the innermost enclosing panel is refreshed.
                panel->refreshStatus();
                break;
            }
        return {label->text()};
    }
    if (auto* list = qobject_cast<const QListWidget*>(control)) {
        QStringList lines;
        for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
        return lines;
    }
    if (kind(control) == "radiogroup") {
        for (const QRadioButton* radio : radios(control))
            if (radio->isChecked()) return {radio->text()};
        // A group with no radio ticked reads as one empty line.
        return {QString()};
    }
    return {};
}

QString TControlDriver::value(const QWidget* control) {
    // A checkable button reports its state rather than its caption.
    if (auto* button = qobject_cast<const QAbstractButton*>(control); button && button->isCheckable())
        return button->isChecked() ? "ticked" : "unticked";
    if (auto* list = qobject_cast<const QListWidget*>(control))
        return list->currentItem() ? TTrafficModel::shownMessage(list->currentItem()->text()) : QString();
    // The pane's lines come from dump and the traffic; its value says how many there are.
    if (auto* view = qobject_cast<const TTrafficView*>(control))
        return QString::number(view->model().rowCount());
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control)) return shownText(memo->document());
    if (auto* memo = qobject_cast<const QTextEdit*>(control)) return shownText(memo->document());
    // Any other control joins its text lines, shortened by shownMessage.
    return TTrafficModel::shownMessage(text(control).join('\n'));
}

void TControlDriver::set(QWidget* control, const QString& text) {
    requireEnabled(control);
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    // An editable combo is set through its line edit; a combo without one falls through to
    // wrongKind below.
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    if (edit) {
        edit->setText(text);
        // setText does not emit textEdited, which QLineEdit keeps for user edits, so it is emitted
        // here for slots that follow typing.
        emit edit->textEdited(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(text);
    } else if (auto* memo = qobject_cast<QTextEdit*>(control)) {
        memo->setPlainText(text);
    } else if (auto* list = qobject_cast<TEventList*>(control)) {
        list->setText(text);
    } else {
        wrongKind(control, "set its text");
    }
}

void TControlDriver::tick(QWidget* control, bool ticked) {
    auto* box = qobject_cast<QCheckBox*>(control);
    // wrongKind throws, so box is non-null from here on.
    if (!box) wrongKind(control, ticked ? "tick it" : "untick it");
    requireEnabled(control);
    // The box is clicked only when its state differs, so ticking a ticked box changes nothing, and
    // otherwise the toggle handlers run as for a user's click.
    if (box->isChecked() != ticked) box->click();
}

void TControlDriver::choose(QWidget* control, const QString& item) {
    requireEnabled(control);
    // A radio is chosen without an item; a radio given an item falls through to wrongKind.
    if (auto* radio = qobject_cast<QRadioButton*>(control); radio && item.isEmpty()) {
        radio->click();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStringList captions;
        for (int i = 0; i < combo->count(); ++i) captions << combo->itemText(i);
        const int index = findItem(captions, item);
        combo->setCurrentIndex(index);
        // setCurrentIndex emits neither activated signal, which a combo keeps for user choices, so
        // both are emitted here.
        emit combo->activated(index);
        emit combo->textActivated(combo->itemText(index));
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QStringList captions;
        for (int row = 0; row < list->count(); ++row) captions << list->item(row)->text();
        list->setCurrentRow(findItem(captions, item));
        // itemClicked is sent as a click on the row would send it.
        emit list->itemClicked(list->currentItem());
    } else if (kind(control) == "radiogroup") {
        const QList<QRadioButton*> buttons = radios(control);
        QStringList captions;
        for (const QRadioButton* radio : buttons) captions << radio->text();
        QRadioButton* chosen = buttons.at(findItem(captions, item));
        // The group may be enabled while the chosen radio is not.
        requireEnabled(chosen);
        chosen->click();
    } else {
        wrongKind(control, item.isEmpty() ? "choose it" : "choose " + item);
    }
}

namespace {

QWidget* panelOf(QWidget* control) {
    for (QWidget* widget = control; widget; widget = widget->parentWidget())
        if (qobject_cast<TInstrumentFrame*>(widget)) return widget;
    // A control outside any panel is judged against its top-level window.
    return control->window();
}

}  // namespace

void TControlDriver::click(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    // Check boxes and radios are buttons too, but they are driven by tick and choose.
    if (!button || qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
        wrongKind(control, "click it");
    // A user presses only a button that is shown, such as debug buttons only in debug mode. Shown
    // is judged within its panel, so a panel behind another tab, or one not yet on screen as in a
    // test, keeps its buttons in reach.
    if (!control->isVisibleTo(panelOf(control))) throw TError("hidden control " + control->objectName());
    requireEnabled(control);
    button->click();
}
