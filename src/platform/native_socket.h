#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// The few operating-system socket calls the TCP server needs (POSIX). Descriptors
// are non-blocking and close on exec; no call raises SIGPIPE.
class TNativeSocket {
public:
    static constexpr int kNone = -1;

    enum class TResult { Done, WouldBlock, Ended, Broken };

    // The text of the last system error of this thread.
    static QString lastErrorText();

    // Listens on every local IPv4 address, or every IPv4 and IPv6 address, with the
    // largest backlog the system allows; on address alone when it is not null.
    // Throws TSocketError naming the port (and the address).
    static int listenOn(quint16 port, bool ipv6, const QHostAddress& address = {});
    static quint16 localPort(int descriptor);
    // kNone when nothing is waiting or it failed; outOfDescriptors tells the limit stopped it.
    static int accept(int listener, bool& outOfDescriptors);
    static QHostAddress peerAddress(int descriptor, quint16& port);

    // Waits until descriptor is readable (or writable), an error or a close is
    // pending, or ms pass (ms < 0: no limit); false on timeout.
    static bool waitFor(int descriptor, bool forWriting, int ms);
    // Waits until first or second is readable: 1 for first, 2 for second, 3 for both;
    // 0 when waiting failed.
    static int waitForEither(int first, int second);
    // count is set on Done. Ended: an orderly close (on sending: the peer is gone);
    // Broken: a reset or another failure.
    static TResult receive(int descriptor, char* data, qsizetype size, qsizetype& count);
    static TResult send(int descriptor, const char* data, qsizetype size, qsizetype& count);
    // Wakes every wait on the descriptor; the peer sees the close.
    static void shutdownBoth(int descriptor);
    static void close(int descriptor);
    // Small writes leave at once instead of being gathered (no Nagle).
    static void setNoDelay(int descriptor);
    // The last close of the socket then sends a reset (RST) instead of a FIN.
    static void resetOnClose(int descriptor);

    // A second descriptor for the same socket, which keeps it (and its state) alive
    // after the first is closed; kNone on failure.
    static int duplicate(int descriptor);
    // Whether the peer ended the connection with a reset rather than an orderly
    // close. False where the system does not tell.
    static bool wasReset(int descriptor);

    // A descriptor that holds a place in the open-files table and nothing else.
    static int makeSpare();

    // A non-blocking descriptor connected to address:port within ms. Throws TSocketError naming them.
    static int connectTo(const QHostAddress& address, quint16 port, int ms);
    // Ends the sending side only (half-close); the peer can still send.
    static void shutdownSending(int descriptor);
    // Like waitForEither, giving up after ms (ms < 0: no limit); 0 on timeout too.
    static int waitForEither(int first, int second, int ms);

    // A connected pair: a byte written to pair[1] makes pair[0] readable.
    static bool makeWakePair(int pair[2]);
    static void wake(int writer);
    static void drain(int reader);
};
