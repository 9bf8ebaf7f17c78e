#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "fake_client.h"
#include "tessaly_process.h"
#include "wait_until.h"

// The real program under a hostile middleware: more connections than it has
// descriptors for, and a flood on one listener while others must go on.
namespace {

constexpr char kPumpReplyEnd[] = "</Pump>\r\n";

// A blocking loopback client on the system's socket, light enough to open a thousand.
class TRawClient {
public:
    explicit TRawClient(quint16 port) : fDescriptor(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fConnected = ::connect(fDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRawClient() { ::close(fDescriptor); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool connected() const { return fConnected; }
    bool send(const QByteArray& bytes) {
        return ::send(fDescriptor, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
    }
    // What arrives until the peer closes or ms pass without a byte; closed tells which.
    QByteArray receive(int ms, bool& closed) {
        QByteArray bytes;
        closed = false;
        pollfd fd = {fDescriptor, POLLIN, 0};
        while (!closed && ::poll(&fd, 1, ms) > 0) {
            char chunk[4096];
            const ssize_t count = ::recv(fDescriptor, chunk, sizeof chunk, 0);
            closed = count <= 0;
            if (count > 0) bytes.append(chunk, count);
            if (bytes.endsWith(kPumpReplyEnd)) break;
        }
        return bytes;
    }
    void shutdownBoth() { ::shutdown(fDescriptor, SHUT_RDWR); }

private:
    int fDescriptor;
    bool fConnected = false;
};

// Up to 100 MB of one byte from a thread of its own, until the listener stops taking them.
class TFlood {
public:
    explicit TFlood(quint16 port) : fClient(port) {
        fThread = std::thread([this] {
            const QByteArray chunk(1024 * 1024, 'f');
            while (fSent < kLimit && fClient.send(chunk)) fSent += chunk.size();
        });
    }
    ~TFlood() {
        fClient.shutdownBoth();
        fThread.join();
    }

    bool connected() const { return fClient.connected(); }
    qsizetype sent() const { return fSent; }

private:
    static constexpr qsizetype kLimit = 100 * 1000 * 1000;
    TRawClient fClient;
    std::atomic<qsizetype> fSent{0};
    std::thread fThread;
};

void raiseOwnOpenFilesLimit() {
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

QStringList pumpActions(quint16 port, const QString& panel = QString()) {
    const QString prefix = panel.isEmpty() ? QString() : panel + '.';
    return {"--do", "load BD Alaris Infusion Pump",
            "--do", "tick " + prefix + "cbEnabled",
            "--do", QStringLiteral("set %1ePort %2").arg(prefix).arg(port),
            "--do", "tick " + prefix + "cbStartPump1",
            "--do", "click " + prefix + "bOpenPort"};
}

bool servedByPump(TRawClient& client) {
    bool closed = false;
    return client.send("status?") && client.receive(5000, closed).endsWith(kPumpReplyEnd);
}

int occurrences(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

}  // namespace

TEST(Overload, AThousandClientsOnTwoHundredFiftySixDescriptorsAreServedOrRefusedAndServiceResumes) {
    raiseOwnOpenFilesLimit();
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    program.setOpenFilesLimit(256);
    ASSERT_TRUE(program.start(QStringList{"--headless", "--traffic"} + pumpActions(port)));
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || TRawClient(port).connected(); }, 10s));

    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 1000; ++i) clients.push_back(std::make_unique<TRawClient>(port));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(servedByPump(*clients[i])) << "client " << i;
    for (int i = 500; i < 1000; ++i) {
        bool closed = false;
        EXPECT_TRUE(clients[i]->receive(5000, closed).isEmpty() && closed) << "client " << i;
    }
    EXPECT_TRUE(program.isRunning()) << program.err().toStdString();

    clients.clear();
    EXPECT_TRUE(waitUntil(
        [&] {
            TRawClient later(port);
            return servedByPump(later);
        },
        10s));

    program.terminate();
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0);
    // One line in the pane for the whole burst, not one per refused client.
    EXPECT_EQ(occurrences(program.out(), "too many connections"), 1) << program.out().toStdString();
}

// While one client floods the raw listener, another listener serves at once and
// SIGTERM ends the program within a second, however busy its UI thread is.
TEST(Overload, AFloodOnOneListenerHoldsUpNeitherAnotherListenerNorSigterm) {
    const quint16 floodPort = freeTcpPort();
    const quint16 pumpPort = freeTcpPort();
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless", "--do", "load Axis", "--do",
                                          QStringLiteral("set Axis.ePort %1").arg(floodPort), "--do",
                                          "tick Axis.cbEnabled"} +
                              pumpActions(pumpPort, "BDAlarisInfusionPump")));
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || TRawClient(pumpPort).connected(); }, 10s));

    TFlood flood(floodPort);
    ASSERT_TRUE(flood.connected());
    ASSERT_TRUE(waitUntil([&] { return flood.sent() >= 16 * 1024 * 1024; }, 60s));

    QElapsedTimer timer;
    timer.start();
    TRawClient middleware(pumpPort);
    EXPECT_TRUE(servedByPump(middleware));
    // Accepting and one pass of 200 ms.
    EXPECT_LT(timer.elapsed(), 1200);

    timer.restart();
    program.terminate();
    EXPECT_TRUE(program.finish(1s));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
}
