#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <memory>

#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"

// A simulator panel shown as the user sees it, its controls found by name and
// pressed the way a user presses them. Each case runs in a fresh working folder
// beside a pretend executable, with its own settings and a fixed clock.
template <class Panel>
class TPanelTest : public ::testing::Test {
protected:
    explicit TPanelTest(QString instrumentName, const char* serverName = "tcpServer")
        : fInstrumentName(std::move(instrumentName)), fServerName(serverName) {}

    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        setTime(QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33)));
        beforePanel();
        makePanel();
    }

    // A new panel in place of the last one, for cases that change what a panel
    // reads when it is made (arguments, settings).
    void makePanel() {
        panel.reset();
        panel = std::make_unique<Panel>(fInstrumentName);
        panel->show();
    }

    // Runs before the panel is made: settings, arguments, another time.
    virtual void beforePanel() {}

    // The panel goes before the fixture's own members (working folder, traffic
    // recorder), so its connections end while those still stand.
    void TearDown() override { panel.reset(); }

    static void setTime(const QDateTime& at) {
        TClock::set([at] { return at; });
    }

    // The named control; the test fails when the panel has none.
    template <class T>
    T* control(const char* name) const {
        T* found = panel->template findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    QComboBox* list(const char* name) const { return control<QComboBox>(name); }
    bool enabled(const char* name) const { return control<QWidget>(name)->isEnabled(); }

    void click(const char* name) { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }
    void setTicked(const char* name, bool ticked) {
        if (control<QCheckBox>(name)->isChecked() != ticked) click(name);
    }

    TTcpServer* server() const { return control<TTcpServer>(fServerName); }

    // Port box "0", then the button that starts listening: the port the system chose.
    quint16 listenWith(const char* button) {
        edit("ePort")->setText(QStringLiteral("0"));
        click(button);
        return server()->listeningPort();
    }

    static QStringList errors() { return TRecordingDialogs::instance().errors(); }

    TTempWorkingFolder folder;
    TTrafficRecorder traffic;
    std::unique_ptr<Panel> panel;

private:
    QString fInstrumentName;
    const char* fServerName;
};
