/*
 * Drives the main window from a list of text actions, one per turn of the event loop, so each
 * action's effects settle before the next begins. runNext takes the next action, run dispatches
 * it, and perform carries out the plain verbs through TControlDriver, the dialogs and the panels.
 * expect and load-devices return at once and resume the run themselves: the first from a traffic
 * check or its deadline, the second from the loader's last slice. Other paths schedule runNext
 * again or call stop. A TError ends the run with failed and done; quit and the end of the list end
 * it with done.
 */
#include "lab/automation.h"

#include <QComboBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "core/instrument_frame.h"
#include "lab/control_driver.h"
#include "lab/inventory_loader.h"
#include "lab/traffic_journal.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "window/control_index.h"
#include "window/main_form.h"

namespace {

// "\r", "\n", "\t" and "\\" in a set text.
QString unescape(const QString& text) {
    // A backslash before r, n, t or another backslash becomes that one character; any other pair
    // is kept as both characters. For example, `a\tb` becomes a, tab, b, while `a\qb` stays
    // `a\qb`.
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A plain character is copied unchanged, and so is a backslash that ends the text, since
        // it has nothing to escape.
        if (c != '\\' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        // The pair is consumed as one unit, so `\\n` gives a backslash followed by n, not a
        // newline.
        const QChar next = text.at(++i);
        if (next == 'r')
            result += '\r';
        else if (next == 'n')
            result += '\n';
        else if (next == 't')
            result += '\t';
        else if (next == '\\')
            result += '\\';
        else
            result += QString(c) + next;
    }
    return result;
}

// The text up to the first blank, and everything after that blank.
std::pair<QString, QString> splitFirst(const QString& text) {
    // Only one blank is removed, so "set a  b" gives ("set", "a  b"). With no blank the whole text
    // is the first part: "click" gives ("click", "").
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0) return {text, QString()};
    return {text.left(blank), text.mid(blank + 1)};
}

// Starts at the widget itself, so a frame counts as inside a panel.
bool insidePanel(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const TInstrumentFrame*>(w)) return true;
    return false;
}

// Named widgets that are controls, in creation order.
QList<QWidget*> controlsIn(const QWidget* root, bool skipPanels) {
    QList<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Unnamed widgets cannot be reached by name and widgets without a kind cannot be driven,
        // so both are left out.
        if (widget->objectName().isEmpty() || TControlDriver::kind(widget).isEmpty()) continue;
        if (skipPanels && insidePanel(widget)) continue;
        controls << widget;
    }
    return controls;
}

}  // namespace

// fQuit defaults to closing the window until setQuit replaces it.
TAutomation::TAutomation(TMainForm& form, QStringList actions, bool listAtEnd, Writer out, Writer err)
    : fForm(form),
      fActions(std::move(actions)),
      fListAtEnd(listAtEnd),
      fOut(std::move(out)),
      fErr(std::move(err)),
      fQuit([this] { fForm.close(); }) {
    // Single shot, because expectDeadlineReached sets it again itself whenever it fires before
    // fExpectDue.
    fExpectDeadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    fExpectDeadline.setTimerType(Qt::PreciseTimer);
    connect(&fExpectDeadline, &QTimer::timeout, this, [this] { expectDeadlineReached(); });
}

namespace {

// What is left of the deadline in whole milliseconds, rounded up, so a timer set to it
// does not fire before the deadline.
std::chrono::milliseconds leftOf(const QDeadlineTimer& due) {
    // Rounding example: 1.2 ms left is 1,200,000 ns, and (1,200,000 + 999,999) / 1,000,000 gives 2
    // ms. The floor of 1 keeps an expired or nearly expired deadline from giving a zero-length
    // timer.
    const qint64 nanoseconds = due.remainingTimeNSecs();
    return std::chrono::milliseconds(std::max<qint64>(1, (nanoseconds + 999999) / 1000000));
}

}  // namespace

void TAutomation::runNextAt(QDeadlineTimer due) {
    // due is captured by value, so a timer that fires early checks the same deadline and sets
    // itself again for what remains, rather than running the next action early.
    QTimer::singleShot(leftOf(due), Qt::PreciseTimer, this, [this, due] {
        if (due.hasExpired())
            runNext();
        else
            runNextAt(due);
    });
}

void TAutomation::expectDeadlineReached() {
    // A timeout that arrives after the expectation has already ended does nothing.
    if (!fExpectation) return;
    // The timer was started with withinMs, while fExpectDue is the deadline on the monotonic
    // clock. If the timer woke first, it is set again for the remainder.
    if (!fExpectDue.hasExpired()) {
        fExpectDeadline.start(leftOf(fExpectDue));
        return;
    }
    endExpectation(fExpectation->failureText());
}

void TAutomation::start() {
    // The first action runs only once control is back in the event loop, never inside start
    // itself.
    QTimer::singleShot(0, this, [this] { runNext(); });
}

void TAutomation::runNext() {
    // Running past the last action ends the run through finish, which also prints the listing when
    // asked.
    if (fNext >= fActions.size()) {
        finish();
        return;
    }
    // fNext moves on before the action runs, so an action that throws is not tried again.
    const QString action = fActions.at(fNext++);
    try {
        run(action);
    } catch (const TError& error) {
        fErr("error: " + error.text());
        emit ran(action, error.text());
        emit failed();
        stop();
    }
}

void TAutomation::stop() {
    // fFinished keeps finish from ending the run a second time.
    fFinished = true;
    emit done();
}

void TAutomation::run(const QString& action) {
    // Leading blanks are skipped so that " expect ..." is still recognised; the original,
    // untrimmed text is what gets passed on.
    qsizetype first = 0;
    while (first < action.size() && action.at(first).isSpace()) ++first;
    const QString verb = splitFirst(action.mid(first)).first;
    // Nothing is scheduled here; endExpectation runs the next action once traffic matches or the
    // deadline passes.
    if (verb == "expect") {
        expect(action, splitFirst(action.mid(first)).second);
        return;
    }
    // This also returns without scheduling; the loader's completion callback runs the next action.
    if (verb == "load-devices") {
        loadDevices(action, splitFirst(action.mid(first)).second.trimmed());
        return;
    }
    // quit prints the listing as finish would, then stops before calling fQuit, so any remaining
    // actions never run.
    if (verb == "quit") {
        if (fListAtEnd) printList();
        emit ran(action, QString());
        stop();
        fQuit();
        return;
    }
    // delay is nonzero only for wait. For example, "wait 500" runs the next action no sooner than
    // 500 ms later, on a precise deadline.
    const int delay = perform(action);
    emit ran(action, QString());
    if (delay > 0)
        runNextAt(QDeadlineTimer(delay, Qt::PreciseTimer));
    else
        QTimer::singleShot(0, this, [this] { runNext(); });
}

int TAutomation::perform(const QString& action) {
    qsizetype first = 0;
    while (first < action.size() && action.at(first).isSpace()) ++first;
    // Worked example: "set note two words" gives verb "set", rest "note two words", target "note"
    // and argument "two words". Verbs that take a single name use rest, which may itself hold
    // blanks.
    const auto [verb, rest] = splitFirst(action.mid(first));
    const auto [target, argument] = splitFirst(rest);
    int delay = 0;

    if (verb == "load") {
        auto* list = fForm.findChild<QComboBox*>("cbInstrumentList");
        // MatchFixedString compares without regard to case.
        const int index = list->findText(rest.trimmed(), Qt::MatchFixedString);
        // On no match, the error lists every instrument name the form offers.
        if (index < 0)
            throw TError("no such instrument: " + rest.trimmed() +
                         "; valid names: " + TMainForm::instrumentNames().join(", "));
        list->setCurrentIndex(index);
        // An action of its own, not a click: it works also where a preselected instrument hid the list.
        auto* load = fForm.findChild<QPushButton*>("bLoadInstrument");
        if (!load->isEnabled()) throw TError("disabled control " + load->objectName());
        load->click();
    } else if (verb == "load-devices") {
        // Here the devices load in one go, each loader step being an action for perform again. run
        // instead hands load-devices to loadDevices, which loads in slices.
        const int count =
            TInventoryLoader(fForm, [this](const QString& step) { perform(step); }).load(rest.trimmed());
        fOut(QStringLiteral("load-devices: %1 devices from %2").arg(count).arg(rest.trimmed()));
    } else if (verb == "set") {
        // set keeps its argument as written, apart from the one blank after the name, and then
        // turns escapes into characters; choose, dismiss, file and grab trim theirs.
        TControlDriver::set(control(target), unescape(argument));
    } else if (verb == "tick" || verb == "untick") {
        TControlDriver::tick(control(target), verb == "tick");
    } else if (verb == "choose") {
        TControlDriver::choose(control(target), argument.trimmed());
    } else if (verb == "click") {
        TControlDriver::click(control(target));
    } else if (verb == "dismiss") {
        // Checking for an open box first gives a missing box and a missing button different
        // messages.
        if (TDialogs::current().openBoxes().isEmpty()) throw TError("no message box is open");
        if (!TDialogs::current().dismiss(rest.trimmed()))
            throw TError("the message box has no button " + rest.trimmed());
    } else if (verb == "start" || verb == "stop") {
        // panelNamed throws for an unknown name, so start and stop never act on a null panel.
        TInstrumentFrame* panel = panelNamed(rest.trimmed());
        if (verb == "start")
            panel->startDevice();
        else
            panel->stopDevice();
    } else if (verb == "file") {
        TDialogs::current().answerFile(rest.trimmed());
    } else if (verb == "wait") {
        bool ok = false;
        // "wait 250" gives 250, while "wait x" and "wait -5" throw. "wait 0" runs the next action
        // on the next turn.
        delay = target.toInt(&ok);
        if (!ok || delay < 0) throw TError("wait needs milliseconds: " + target);
    } else if (verb == "dump") {
        // One output line per text line of the control, each prefixed with the control's name.
        for (const QString& text : TControlDriver::text(control(target))) fOut(target + ": " + text);
    } else if (verb == "grab") {
        // The window as it is drawn now, for screenshots of a run.
        if (!fForm.grab().save(rest.trimmed(), "PNG"))
            throw TError("cannot write the picture " + rest.trimmed());
    } else {
        throw TError("unknown action: " + action.trimmed());
    }
    return delay;
}

void TAutomation::loadDevices(const QString& action, const QString& path) {
    // In slices across turns of the event loop; the next action waits for the last slice.
    QPointer<TAutomation> self(this);
    TInventoryLoader::loadInSlices(
        fForm, [this](const QString& step) { perform(step); }, path,
        [self, action, path](int count, const QString& error) {
            if (!self) return;
            // A loader error ends the run the same way a thrown TError does in runNext.
            if (!error.isEmpty()) {
                self->fErr("error: " + error);
                emit self->ran(action, error);
                emit self->failed();
                self->stop();
                return;
            }
            self->fOut(QStringLiteral("load-devices: %1 devices from %2").arg(count).arg(path));
            emit self->ran(action, QString());
            // self is the context object, so the call is dropped if the automation is destroyed
            // before it runs.
            QTimer::singleShot(0, self, [self] { self->runNext(); });
        });
}

void TAutomation::expect(const QString& action, const QString& words) {
    TExpectation expectation = TExpectation::parse(words);
    // A panel that is not loaded would only ever time out: a mistake in the script, like an unknown control.
    if (!expectation.panel.isEmpty()) {
        const QList<TInstrumentFrame*> panels = fForm.panels();
        if (std::none_of(panels.begin(), panels.end(), [&](const TInstrumentFrame* panel) {
                return panel->objectName() == expectation.panel;
            }))
            throw TError("unknown panel " + expectation.panel);
    }
    if (!fTraffic) throw TError("expect needs the traffic: " + action.trimmed());
    fExpectation = std::move(expectation);
    fExpectAction = action.trimmed();
    // fExpectClock measures the seconds reported in expectationDone; fExpectDue is the give-up
    // point, taken at the same moment.
    fExpectClock.start();
    fExpectDue = QDeadlineTimer(fExpectation->withinMs, Qt::PreciseTimer);
    // Each expectation scans the journal again from 0. fMet keeps an event that already met an
    // earlier expectation from meeting this one.
    fScanned = 0;
    fExpectWatch = connect(
        fTraffic, &TTrafficJournal::added, this, [this] { checkExpectation(); }, Qt::QueuedConnection);
    fExpectDeadline.start(fExpectation->withinMs);
    emit expectationStarted(fExpectAction);
    // An event already in the journal can meet the expectation at once, before any new traffic
    // arrives.
    checkExpectation();
}

void TAutomation::checkExpectation() {
    if (!fExpectation) return;
    // fScanned advances with each event looked at, so the next check resumes after it instead of
    // rescanning.
    for (const TTrafficEvent& event : fTraffic->since(fScanned)) {
        fScanned = event.sequence;
        if (fMet.contains(event.sequence) || !fExpectation->matches(event)) continue;
        fMet.insert(event.sequence);
        // The first matching event ends the wait; later events in the same batch are left for the
        // next expectation.
        endExpectation(QString());
        return;
    }
}

void TAutomation::endExpectation(const QString& failure) {
    // The watch is cut and the timer stopped first, so a queued check or a late timeout finds no
    // expectation and returns.
    disconnect(fExpectWatch);
    fExpectDeadline.stop();
    fExpectation.reset();
    // Example: 1250 ms elapsed is reported as 1.25 seconds.
    emit expectationDone(fExpectAction, double(fExpectClock.elapsed()) / 1000, failure);
    // A pass resumes the run on the next turn. A failure stops it with expectationFailed, an
    // outcome apart from failed.
    if (failure.isEmpty()) {
        emit ran(fExpectAction, QString());
        QTimer::singleShot(0, this, [this] { runNext(); });
        return;
    }
    fErr("failed: " + fExpectAction + ": " + failure);
    emit ran(fExpectAction, failure);
    emit expectationFailed();
    stop();
}

void TAutomation::abandon() {
    // Only a waiting expectation is ended, and it is reported as failed, which also stops the run.
    if (fExpectation) endExpectation(QStringLiteral("the run ended before it was met"));
}

TInstrumentFrame* TAutomation::panelNamed(const QString& name) const {
    if (TInstrumentFrame* panel = TControlIndex::of(fForm).panel(name)) return panel;
    QStringList loaded;
    // The names of all loaded panels go into the message so a script can be corrected from it.
    for (const TInstrumentFrame* panel : fForm.panels()) loaded << panel->objectName();
    if (name.isEmpty()) throw TError("start and stop need a panel; loaded: " + loaded.join(", "));
    throw TError("unknown panel " + name + "; loaded: " + loaded.join(", "));
}

QWidget* TAutomation::control(const QString& name) const {
    return TControlIndex::of(fForm).control(name);
}

QList<std::array<QString, 3>> TAutomation::controlRows(const TMainForm& form) {
    QList<std::array<QString, 3>> rows;
    // Each row is name, kind and value; panel controls carry the panel's name and a dot before
    // their own.
    auto add = [&rows](const QString& prefix, const QWidget* root, bool skipPanels) {
        for (const QWidget* control : controlsIn(root, skipPanels))
            rows.append({prefix + control->objectName(), TControlDriver::kind(control),
                         TControlDriver::value(control)});
    };
    // The window's own pass skips controls inside panels, because the loop below lists those under
    // each panel's prefix, so none appears twice.
    add(QString(), &form, true);
    for (TInstrumentFrame* panel : form.panels()) {
        // Listed as a user would find them, fault controls included.
        panel->makeFaultControls();
        add(panel->objectName() + '.', panel, false);
    }
    return rows;
}

void TAutomation::printList() const {
    // One output line per control, with its fields separated by single blanks.
    for (const auto& [name, kind, value] : controlRows(fForm)) fOut(name + ' ' + kind + ' ' + value);
}

void TAutomation::finish() {
    // Once the run has stopped, a later finish does nothing, so the listing and done come from
    // here at most once.
    if (fFinished) return;
    if (fListAtEnd) printList();
    stop();
    // A listing with nothing to do is all the run was for.
    if (fListAtEnd && fActions.isEmpty()) fForm.close();
}
