#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TFileDialogKind { Open, Save };
// Runs with the chosen path, or with an empty one when the dialog was cancelled.
using TFileChosen = std::function<void(const QString& aPath)>;

// Everything that would stop and ask the user, or hand something to the desktop,
// goes through here, so tests can record it and headless runs can print it.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A modal information box, answered with OK.
    virtual void showMessage(const QString& text) = 0;
    // The application's default error report.
    virtual void showError(const QString& text) = 0;
    // The file dialog, to open or to save. A path queued with answerFile answers at once
    // without opening anything; otherwise the dialog opens and the program goes on, so no
    // caller (an action of the control API among them) waits for a person.
    void chooseFile(TFileDialogKind aKind, const QString& caption, const QString& folder,
                    const QString& filter, TFileChosen aChosen);
    // Answers the file dialog open now, or queues the path for the next one.
    void answerFile(const QString& aPath);
    void clearFileAnswers() { fFileAnswers.clear(); }
    // Answers the file dialog open now with aPath; false when none is open.
    virtual bool answerOpenFileDialog(const QString& /*aPath*/) { return false; }
    // The shell's "open" on a web address: the default browser.
    virtual bool openAddress(const QString& address) = 0;
    // The shell's "open" on a script file: started, not waited for.
    virtual bool runScript(const QString& path) = 0;
    // The texts of the message boxes still waiting for an answer, oldest first.
    virtual QStringList openBoxes() const { return {}; }
    // Answers the newest open box with its button of that caption, or its default one
    // when the caption is empty. False when no box is open or it has no such button.
    virtual bool dismiss(const QString& /*aButton*/) { return false; }

    // The installed dialogs; until one is installed, a console fallback that never blocks.
    static TDialogs& current();
    static void install(std::unique_ptr<TDialogs> dialogs);

protected:
    virtual void openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                                const QString& filter, TFileChosen aChosen) = 0;

private:
    QStringList fFileAnswers;
};

// The shell's "open" done without the desktop services: each a child process that is
// started and not waited for. False when it cannot be started.
class TShell {
public:
    // Windows: the URL handler; macOS: open; elsewhere each command of $BROWSER in turn
    // (colon-separated, "%s" standing for the address, else the address added last),
    // then xdg-open.
    static bool openAddress(const QString& address);
    // A script needs neither an execute bit nor a first "#!" line: it is run by /bin/sh.
    static bool runScript(const QString& path);
};

// Writes messages and errors to stderr, opens addresses and runs scripts through the
// shell, and declines the file dialog.
class TConsoleDialogs : public TDialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool openAddress(const QString& address) override;
    bool runScript(const QString& path) override;

protected:
    void openFileDialog(TFileDialogKind aKind, const QString& caption, const QString& folder,
                        const QString& filter, TFileChosen aChosen) override;
    // How a text is written on its line.
    virtual QString render(const QString& text) const { return text; }
};
