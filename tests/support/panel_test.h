#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/tcp_server.h"

// A simulator panel shown as the user sees it, its controls found by name and
// pressed the way a user presses them.
template <class Panel>
class TPanelTest : public ::testing::Test {
protected:
    TPanelTest(const QString& instrumentName, const char* serverName)
        : panel(std::make_unique<Panel>(instrumentName)), fServerName(serverName) {
        panel->show();
    }

    // The panel goes before the fixture's own members (clock, working folder,
    // traffic recorder), so its connections end while those still stand.
    void TearDown() override { panel.reset(); }

    // The named control; the test fails when the panel has none.
    template <class T>
    T* control(const char* name) const {
        T* found = panel->template findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }

    TTcpServer* server() const { return control<TTcpServer>(fServerName); }

    // Port box "0", then the button that starts listening: the port the system chose.
    quint16 listenWith(const char* button) {
        control<QLineEdit>("ePort")->setText(QStringLiteral("0"));
        click(button);
        return server()->listeningPort();
    }

    std::unique_ptr<Panel> panel;

private:
    const char* fServerName;
};
