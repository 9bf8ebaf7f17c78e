#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class TInstrumentFrame;
class TMainForm;

// Finds the controls that actions name through hashes by panel and name, so an
// action costs the same with a thousand panels loaded as with one. Panels are kept
// by name as the form adds them and as they are renamed; a panel's controls are
// indexed on first use and again when what the index holds has gone or been renamed.
class TControlIndex : public QObject {
    Q_OBJECT
public:
    // The form's index, made on first use; it lives as long as the form.
    static TControlIndex& of(TMainForm& form);

    // "Panel.control", or a bare name: a main-window control, else the one panel that
    // has it. Throws TError as an action reports it.
    QWidget* control(const QString& name);
    // Keeps the panel under its name from now on, through renames, until it goes.
    void addPanel(TInstrumentFrame* panel);
    // The loaded panel of that name, or null.
    TInstrumentFrame* panel(const QString& name) const;
    // The panel's control of that name, or null; the first as findChild finds it. A name
    // the index lacks is looked for again in the panel only where lookAgain.
    QWidget* controlOf(TInstrumentFrame* panel, const QString& name, bool lookAgain = true);

private:
    explicit TControlIndex(TMainForm& form);
    using TNames = QHash<QString, QPointer<QWidget>>;
    void forget(const TInstrumentFrame* panel);
    QWidget* windowControl(const QString& name, bool lookAgain);

    TMainForm& fForm;
    QHash<QString, TInstrumentFrame*> fPanels;
    QHash<const TInstrumentFrame*, QString> fPanelNames;
    QHash<const TInstrumentFrame*, TNames> fControls;
    TNames fWindowControls;
};
