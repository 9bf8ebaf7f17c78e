#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class TInstrumentFrame;
class TMainForm;

// Finds the controls that actions name through hashes by panel and name, so an
// action costs the same with a thousand panels loaded as with one. Each hash is
// made on first use and made again when what it holds has gone or been renamed.
class TControlIndex : public QObject {
    Q_OBJECT
public:
    // The form's index, made on first use; it lives as long as the form.
    static TControlIndex& of(TMainForm& form);

    // "Panel.control", or a bare name: a main-window control, else the one panel that
    // has it. Throws TError as an action reports it.
    QWidget* control(const QString& name);
    // The loaded panel of that name, or null.
    TInstrumentFrame* panel(const QString& name);
    // The panel's control of that name, or null; the first as findChild finds it. A name
    // the index lacks is looked for again in the panel only where lookAgain.
    QWidget* controlOf(TInstrumentFrame* panel, const QString& name, bool lookAgain = true);

private:
    explicit TControlIndex(TMainForm& form);
    using TNames = QHash<QString, QPointer<QWidget>>;
    void indexPanels();
    QWidget* windowControl(const QString& name, bool lookAgain);

    TMainForm& fForm;
    QHash<QString, QPointer<TInstrumentFrame>> fPanels;
    QHash<const TInstrumentFrame*, TNames> fControls;
    TNames fWindowControls;
};
