/*
 * Covers TListenPort::fromText, which turns a port field's text into a port number. It also covers
 * TListener, which runs a TTcpServer for a panel, answers each line a client sends through the
 * pass's reply function, and toggles the Start and Stop buttons. ListenerTest builds a new
 * TProbePanel each time it starts and listens on port 0 so the system chooses the port. The clock
 * and working folder are fixed so the trace log's name and stamps are known.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <optional>

#include "core/instrument_frame.h"
#include "core/listen_port.h"
#include "core/listener.h"
#include "fake_client.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/tcp_server.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// Text that is not a whole number, including empty text and "50a", gives the fallback 2023, and
// surrounding spaces are ignored. A number outside 0 to 65535 throws TSocketError instead of
// falling back.
TEST(ListenPort, TextThatIsNoNumberGivesTheFallbackAndOutOfRangeIsRefused) {
    const struct {
        const char* text;
        int port;  // -1: refused
    } cases[] = {
        {"5020", 5020}, {"0", 0},         {"abc", 2023}, {"", 2023}, {"50a", 2023},
        {" 80 ", 80},   {"65535", 65535}, {"65536", -1}, {"-1", -1}, {"99999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.port < 0)
            EXPECT_THROW(TListenPort::fromText(c.text, 2023), TSocketError);
        else
            EXPECT_EQ(TListenPort::fromText(c.text, 2023), c.port);
    }
}

// A listener panel whose reply the test chooses.
class TProbePanel : public TInstrumentFrame {
public:
    // The buttons are created before fListener, following member order, and handed to the listener
    // before serve installs the pass.
    TProbePanel(TListener::TSettings aSettings, TListener::TPass aPass)
        : TInstrumentFrame(QStringLiteral("Probe")),
          bStart(new QPushButton(this)),
          bStop(new QPushButton(this)),
          fListener(this, std::move(aSettings)) {
        fListener.setButtons(bStart, bStop);
        fListener.serve(std::move(aPass));
    }
    TListener& listener() { return fListener; }

    QPushButton* bStart;
    QPushButton* bStop;

private:
    TListener fListener;
};

class ListenerTest : public ::testing::Test {
protected:
    // Destroys the panel, and with it the listener and server, before the fixture's clock and
    // folder go.
    void TearDown() override { panel.reset(); }

    quint16 start(TListener::TSettings settings, TListener::TPass pass) {
        panel = std::make_unique<TProbePanel>(std::move(settings), std::move(pass));
        // Text "0" asks for any free port, and the port actually used is read back from the
        // server.
        panel->listener().start(QStringLiteral("0"));
        return panel->listener().server()->listeningPort();
    }

    TTempWorkingFolder folder;
    TFixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(14, 5, 33))};
    std::unique_ptr<TProbePanel> panel;
};

TEST_F(ListenerTest, APassAnswersALineOrBytesOrNothingAndShowsBothDirections) {
    struct Case {
        const char* name;
        TListener::TReplyFunction reply;
        QByteArray wire;
        QStringList shown;
    };
    // A line reply is sent with CR LF added, and each non-ASCII character becomes ? on the wire,
    // though the pane shows it. Bytes go out as they are with CR LF added, and an empty optional
    // sends nothing. The pane shows the received ping and then the reply, with bytes read as
    // Latin-1.
    const Case cases[] = {
        {"line",
         [](const QString& m) { return TReply::line(m + QStringLiteral(u"·é")); },
         "ping??\r\n",
         {QStringLiteral("ping"), QStringLiteral(u"ping·é")}},
        {"bytes",
         [](const QString&) { return TReply::bytes("\x7E\x80\xFF"); },
         "\x7E\x80\xFF\r\n",
         {QStringLiteral("ping"), QString::fromLatin1("\x7E\x80\xFF")}},
        {"nothing", [](const QString&) { return std::optional<TReply>(); }, "", {QStringLiteral("ping")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTrafficRecorder seen;
        const quint16 port = start({}, {.reply = c.reply});
        TFakeClient middleware;
        ASSERT_TRUE(middleware.connectTo(port));
        middleware.send("ping");
        ASSERT_TRUE(seen.waitForCount(c.shown.size()));
        // Waits for bytes only when some are expected. The 300 ms run afterwards gives any stray
        // extra bytes time to arrive before the exact comparison.
        if (!c.wire.isEmpty()) {
            ASSERT_TRUE(middleware.waitForBytes(c.wire.size()));
        }
        runEventLoop(300ms);
        EXPECT_EQ(middleware.received(), c.wire);
        EXPECT_EQ(seen.texts(), c.shown);
    }
}

TEST_F(ListenerTest, ALoggingPassWritesBothDirectionsToTheTraceLog) {
    // log true writes both directions to the trace file named after the panel, Probe.
    const quint16 port = start({}, {.log = true, .reply = [](const QString&) { return TReply::line("ok"); }});
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(port));
    EXPECT_EQ(middleware.askLine("hi\r"), "ok\r\n");
    QFile log(QDir(folder.path()).filePath("log/Probe_trace_2024030114.log"));
    ASSERT_TRUE(waitUntil([&] { return log.exists() && log.size() > 0; }));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The received line's CR appears spelled out as [CR], and the reply is logged without its line
    // end.
    EXPECT_EQ(log.readAll(), "14:05:33 : RX: 14:05:33 hi[CR]\r\n14:05:33 : TX: 14:05:33 ok\r\n");
}

TEST_F(ListenerTest, StopKeepsOrClosesTheAcceptedConnectionsAsSetAndFlipsTheButtons) {
    // KeepConnections keeps serving accepted clients after stop, while CloseConnections
    // disconnects them. Either way, stop ends listening and flips the buttons back.
    for (const TListener::TStop policy :
         {TListener::TStop::KeepConnections, TListener::TStop::CloseConnections}) {
        const bool keeps = policy == TListener::TStop::KeepConnections;
        SCOPED_TRACE(keeps ? "keep" : "close");
        const quint16 port =
            start({.stop = policy}, {.reply = [](const QString&) { return TReply::line("ok"); }});
        EXPECT_FALSE(panel->bStart->isEnabled());
        EXPECT_TRUE(panel->bStop->isEnabled());
        TFakeClient middleware;
        ASSERT_TRUE(middleware.connectTo(port));
        // Waits until the server counts the client, so that stop acts on an accepted connection.
        ASSERT_TRUE(waitUntil([&] { return panel->listener().server()->connectionCount() == 1; }));

        panel->listener().stop();
        EXPECT_TRUE(panel->bStart->isEnabled());
        EXPECT_FALSE(panel->bStop->isEnabled());
        EXPECT_FALSE(panel->listener().server()->active());
        if (keeps)
            EXPECT_EQ(middleware.askLine("x"), "ok\r\n");
        else
            EXPECT_TRUE(middleware.waitForDisconnect());
    }
}

TEST_F(ListenerTest, APortInUseIsRefusedAndTheButtonsStay) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    panel = std::make_unique<TProbePanel>(TListener::TSettings{}, TListener::TPass{});
    // Starting on a port that is already bound throws TSocketError and leaves Start enabled and
    // Stop disabled, as before the attempt.
    EXPECT_THROW(panel->listener().start(QString::number(taken.serverPort())), TSocketError);
    EXPECT_TRUE(panel->bStart->isEnabled());
    EXPECT_FALSE(panel->bStop->isEnabled());
}

}  // namespace
