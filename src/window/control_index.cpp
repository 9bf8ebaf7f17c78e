/*
 * Resolves the control names that actions use into widgets, through hashes held by one index
 * object parented to the main form. Panels are filed by object name as addPanel sees them and
 * their renames, and are forgotten when destroyed. Each panel's named widgets, and the window's
 * own widgets outside any panel, are collected into QPointer hashes on first lookup. A hit is
 * trusted while its pointer lives and still carries the name; a dead or renamed hit, or a miss
 * where lookAgain, rebuilds that hash.
 */
#include "window/control_index.h"

#include "core/faults_box.h"
#include "core/instrument_frame.h"
#include "platform/errors.h"
#include "window/main_form.h"

namespace {

// Named widgets below parent in findChild's order of preference: a parent's own
// children before their children. Panels are left out where skipPanels.
void collect(const QObject* parent, QHash<QString, QPointer<QWidget>>& names, bool skipPanels) {
    // The first pass files the parent's direct children and never replaces a name already filed,
    // so a name nearer the parent wins; only the second pass recurses.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->objectName().isEmpty() || names.contains(widget->objectName())) continue;
        // A panel is skipped both as a name and as a subtree, so window controls never include a
        // panel's own widgets.
        if (skipPanels && qobject_cast<TInstrumentFrame*>(widget)) continue;
        names.insert(widget->objectName(), widget);
    }
    for (QObject* child : parent->children()) {
        if (skipPanels && qobject_cast<TInstrumentFrame*>(child)) continue;
        collect(child, names, skipPanels);
    }
}

// A hit that still is what was indexed.
QWidget* current(const QHash<QString, QPointer<QWidget>>& names, const QString& name, bool& stale) {
    const auto found = names.constFind(name);
    if (found == names.cend()) return nullptr;
    // The QPointer reads null once the widget is destroyed, and a widget renamed since indexing no
    // longer matches its key; either sets stale so the caller indexes anew instead of reporting a
    // plain miss.
    if (!*found || (*found)->objectName() != name) {
        stale = true;
        return nullptr;
    }
    return *found;
}

}  // namespace

TControlIndex::TControlIndex(TMainForm& form) : QObject(&form), fForm(form) {
    setObjectName(QStringLiteral("controlIndex"));
}

TControlIndex& TControlIndex::of(TMainForm& form) {
    // Searches only the form's direct children; the first call makes one parented to the form, so
    // later calls find it and Qt deletes it with the form.
    if (auto* index = form.findChild<TControlIndex*>(QString(), Qt::FindDirectChildrenOnly)) return *index;
    return *new TControlIndex(form);
}

void TControlIndex::addPanel(TInstrumentFrame* panel) {
    // The panel's previous name is dropped before the new one is filed; a panel whose new name is
    // taken is recorded but stays unreachable by name until it is filed again.
    const auto file = [this, panel](const QString& name) {
        forget(panel);
        fPanelNames.insert(panel, name);
        // A name another panel holds stays that panel's.
        if (!fPanels.contains(name)) fPanels.insert(name, panel);
    };
    file(panel->objectName());
    connect(panel, &QObject::objectNameChanged, this, file);
    connect(panel, &QObject::destroyed, this, [this, panel] { forget(panel); });
}

void TControlIndex::forget(const TInstrumentFrame* panel) {
    const QString name = fPanelNames.take(panel);
    // Removes the name only if it still points at this panel, so a name held by another panel
    // survives.
    if (fPanels.value(name) == panel) fPanels.remove(name);
}

TInstrumentFrame* TControlIndex::panel(const QString& name) const {
    return fPanels.value(name);
}

QWidget* TControlIndex::controlOf(TInstrumentFrame* panel, const QString& name, bool lookAgain) {
    bool stale = false;
    const auto found = fControls.constFind(panel);
    if (found != fControls.cend()) {
        if (QWidget* widget = current(*found, name, stale)) return widget;
        // A clean miss in an existing index returns null without scanning the panel again unless
        // lookAgain.
        if (!stale && !lookAgain) return nullptr;
    }
    // First use, or a control made, removed or renamed since: index the panel anew.
    TNames names;
    collect(panel, names, false);
    // Fault controls are made when first wanted.
    if (!names.contains(name) && TFaultsBox::isFaultControl(name) && panel->makeFaultControls()) {
        names.clear();
        collect(panel, names, false);
    }
    // The destroyed connection is made on the first indexing only, so reindexing never stacks
    // connections.
    if (found == fControls.cend())
        connect(panel, &QObject::destroyed, this, [this, panel] { fControls.remove(panel); });
    fControls.insert(panel, names);
    return names.value(name);
}

QWidget* TControlIndex::windowControl(const QString& name, bool lookAgain) {
    bool stale = false;
    if (QWidget* widget = current(fWindowControls, name, stale)) return widget;
    // An empty window index is always built, even when lookAgain is false.
    if (!stale && !lookAgain && !fWindowControls.isEmpty()) return nullptr;
    fWindowControls.clear();
    collect(&fForm, fWindowControls, true);
    return fWindowControls.value(name);
}

QWidget* TControlIndex::control(const QString& name) {
    // A leading dot or no dot means a bare name; "Pump.bStart" looks for bStart on panel Pump and
    // throws whether the panel or the control is missing.
    const qsizetype dot = name.indexOf('.');
    if (dot > 0) {
        if (TInstrumentFrame* found = panel(name.left(dot)))
            if (QWidget* widget = controlOf(found, name.mid(dot + 1))) return widget;
        throw TError("unknown control " + name);
    }
    const QList<TInstrumentFrame*> panels = fForm.panels();
    // Misses are taken as they are first; only when nothing has the name is everything indexed anew.
    for (const bool lookAgain : {false, true}) {
        if (QWidget* widget = windowControl(name, lookAgain)) return widget;
        QList<QWidget*> onPanels;
        QStringList candidates;
        for (TInstrumentFrame* each : panels)
            if (QWidget* found = controlOf(each, name, lookAgain)) {
                onPanels << found;
                candidates << each->objectName() + '.' + name;
            }
        if (onPanels.size() == 1) return onPanels.first();
        // With two panels holding "bRun", the error lists "A.bRun, B.bRun" so the action can name
        // one.
        if (onPanels.size() > 1)
            throw TError("unknown control " + name +
                         ": several panels have it, name the panel: " + candidates.join(", "));
    }
    throw TError("unknown control " + name);
}
