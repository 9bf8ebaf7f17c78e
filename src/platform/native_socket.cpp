/*
 * Wraps POSIX socket calls as static functions over plain descriptors. boundSocket and listenOn
 * make listeners; accept and connectTo make connections; receive and send turn each system outcome
 * into a TResult. Sockets made here are non-blocking, so reads and writes never wait. Waiting is
 * done separately by waitFor and waitForEither, which go through pollRetrying and so suspend the
 * current fiber instead of the thread when there is one. Failure details travel in errno: code
 * that closes a descriptor after a failure keeps the original cause, so lastErrorText and the
 * thrown messages report it.
 */
#include "platform/native_socket.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/errors.h"
#include "platform/fiber.h"

namespace {

#ifdef MSG_NOSIGNAL
// MSG_NOSIGNAL keeps a send to a vanished peer from raising SIGPIPE; where the flag is missing,
// sends rely on SO_NOSIGPIPE, which makeNonBlocking sets where the system has it.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// O_NONBLOCK is added to the existing status flags rather than replacing them; F_SETFD replaces
// the descriptor flags, of which FD_CLOEXEC is the only standard one.
void makeNonBlocking(int descriptor) {
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

// Failures that come from the process or system running out of descriptors or memory, rather than
// from the one connection being accepted.
bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// False on timeout or failure.
bool pollRetrying(pollfd* fds, nfds_t count, int ms) {
    // On a fiber the wait suspends it, and its loop serves the others meanwhile.
    if (TFiber::current()) return TFiber::poll(fds, count, ms) > 0;
    // Without a fiber, a signal that interrupts poll (EINTR) restarts the wait with the full ms
    // again.
    for (;;) {
        const int ready = ::poll(fds, count, ms);
        if (ready > 0) return true;
        // ready == 0 is a timeout; any error other than EINTR is a failure; both give false.
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Any family other than AF_INET6 is read as AF_INET; both callers fill the storage from
// getsockname or getpeername on TCP sockets.
quint16 portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// Returns a listening descriptor, or -1 with errno giving the cause. A non-null address overrides
// ipv6 with its own protocol, so an IPv4 address with ipv6 true still binds AF_INET.
int boundSocket(quint16 port, bool ipv6, const QHostAddress& only) {
    if (!only.isNull()) ipv6 = only.protocol() == QAbstractSocket::IPv6Protocol;
    const int descriptor = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (descriptor == -1) return -1;
    makeNonBlocking(descriptor);
    // As QTcpServer does: a port whose old connections linger in TIME_WAIT can be listened on again.
    const int on = 1, off = 0;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound;
    // IPV6_V6ONLY is switched off so the IPv6 socket also accepts IPv4 clients as mapped
    // addresses; peerAddress turns those back into plain IPv4.
    if (ipv6) {
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address = {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_any;
        if (!only.isNull()) {
            const Q_IPV6ADDR bytes = only.toIPv6Address();
            std::memcpy(&address.sin6_addr, &bytes, sizeof bytes);
            // A link-local address names its interface by number or by name.
            const QString scope = only.scopeId();
            // A name such as eth0 fails toUInt and is looked up with if_nametoindex, which gives 0
            // when the name is unknown. An empty scope also gives index 0, meaning no scope.
            // Example: scope "2" sets sin6_scope_id to 2.
            bool numbered = false;
            const uint index = scope.toUInt(&numbered);
            address.sin6_scope_id = numbered || scope.isEmpty() ? index : ::if_nametoindex(qPrintable(scope));
        }
        bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // toIPv4Address returns host order, hence htonl; INADDR_ANY is 0 in either order.
        address.sin_addr.s_addr = htonl(only.isNull() ? INADDR_ANY : only.toIPv4Address());
        bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // The backlog is trimmed to the system's own maximum.
    if (bound != 0 || ::listen(descriptor, std::numeric_limits<quint16>::max()) != 0) {
        // errno is saved across close, which may change it, so listenOn reports the bind or listen
        // failure.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

}  // namespace

QString TNativeSocket::lastErrorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Never returns kNone: boundSocket's -1 equals kNone, and every kNone path ends in a throw.
int TNativeSocket::listenOn(quint16 port, bool ipv6, const QHostAddress& address) {
    int descriptor = boundSocket(port, ipv6, address);
    // A system without IPv6 still listens on IPv4, as Qt's "any address" does.
    if (descriptor == kNone && ipv6 && address.isNull() && errno == EAFNOSUPPORT)
        descriptor = boundSocket(port, false, address);
    if (descriptor == kNone && address.isNull())
        throw TSocketError(QStringLiteral("Cannot listen on TCP port %1: %2").arg(port).arg(lastErrorText()));
    if (descriptor == kNone)
        throw TSocketError(QStringLiteral("Cannot listen on TCP port %1 at %2: %3")
                               .arg(port)
                               .arg(address.toString(), lastErrorText()));
    return descriptor;
}

// Gives 0 when getsockname fails. After listening on port 0, this reads the port the system chose.
quint16 TNativeSocket::localPort(int descriptor) {
    sockaddr_storage address = {};
    socklen_t size = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return portOf(address);
}

// EINTR and ECONNABORTED (a client that left before being accepted) are retried. EAGAIN and every
// error outside outOfDescriptors return kNone with the flag false.
int TNativeSocket::accept(int listener, bool& outOfDescriptorsHit) {
    outOfDescriptorsHit = false;
    for (;;) {
#ifdef SOCK_NONBLOCK
        // accept4 sets non-blocking and close-on-exec in one step; the fallback sets them
        // afterwards through makeNonBlocking.
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
        const int descriptor = ::accept(listener, nullptr, nullptr);
        if (descriptor != -1) makeNonBlocking(descriptor);
#endif
        if (descriptor != -1) return descriptor;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        outOfDescriptorsHit = outOfDescriptors(errno);
        return kNone;
    }
}

QHostAddress TNativeSocket::peerAddress(int descriptor, quint16& port) {
    sockaddr_storage address = {};
    socklen_t size = sizeof address;
    port = 0;
    // When getpeername fails, port stays 0 and the address is null.
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    port = portOf(address);
    const QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    // An IPv4 client of a dual-stack listener reads as its IPv4 address.
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : peer;
}

bool TNativeSocket::waitFor(int descriptor, bool forWriting, int ms) {
    // poll reports POLLERR and POLLHUP even when they are not asked for, so an error or a close
    // also ends the wait with true.
    pollfd fd = {descriptor, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    return pollRetrying(&fd, 1, ms);
}

int TNativeSocket::waitForEither(int first, int second) {
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    if (!pollRetrying(fds, 2, -1)) return 0;
    // A set bit means any revents on that descriptor, including POLLERR, POLLHUP or POLLNVAL, not
    // only readable data.
    return (fds[0].revents != 0 ? 1 : 0) | (fds[1].revents != 0 ? 2 : 0);
}

TNativeSocket::TResult TNativeSocket::receive(int descriptor, char* data, qsizetype size, qsizetype& count) {
    // A peer that never stops sending never makes a read wait: its fiber lets the others run.
    TFiber::yieldIfLong();
    for (;;) {
        const ssize_t received = ::recv(descriptor, data, static_cast<size_t>(size), 0);
        if (received > 0) {
            count = received;
            return TResult::Done;
        }
        // A zero return is the peer's orderly close (FIN).
        if (received == 0) return TResult::Ended;
        if (errno == EINTR) continue;
        // EAGAIN or EWOULDBLOCK means nothing is buffered yet; ECONNRESET and every other error
        // read as Broken.
        return errno == EAGAIN || errno == EWOULDBLOCK ? TResult::WouldBlock : TResult::Broken;
    }
}

TNativeSocket::TResult TNativeSocket::send(int descriptor, const char* data, qsizetype size,
                                           qsizetype& count) {
    TFiber::yieldIfLong();
    for (;;) {
        const ssize_t sent = ::send(descriptor, data, static_cast<size_t>(size), kSendFlags);
        // A partial send is still Done, with count below size.
        if (sent >= 0) {
            count = sent;
            return TResult::Done;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return TResult::WouldBlock;
        // EPIPE and ECONNRESET both mean the peer is gone and give Ended, whereas receive reads a
        // reset as Broken.
        return errno == EPIPE || errno == ECONNRESET ? TResult::Ended : TResult::Broken;
    }
}

void TNativeSocket::shutdownBoth(int descriptor) {
    ::shutdown(descriptor, SHUT_RDWR);
}

void TNativeSocket::close(int descriptor) {
    // kNone is ignored, so a descriptor that was never opened can be passed. The fiber layer is
    // told before ::close, while the number still names this socket; once it is closed, the system
    // may reuse the number.
    if (descriptor == kNone) return;
    TFiber::forget(descriptor);
    ::close(descriptor);
}

void TNativeSocket::setNoDelay(int descriptor) {
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void TNativeSocket::resetOnClose(int descriptor) {
    // l_onoff 1 with l_linger 0: close discards unsent data and sends RST.
    const linger abortive{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

int TNativeSocket::duplicate(int descriptor) {
    // dup, then close-on-exec: ThreadSanitizer follows dup but not F_DUPFD_CLOEXEC, and would take
    // the copy for the last socket that had its number. Processes start only from the UI thread,
    // which calls this too, so none can inherit the copy in between.
    const int copy = ::dup(descriptor);
    // dup does not copy FD_CLOEXEC, so it is set here. The copy shares O_NONBLOCK with the
    // original, because status flags belong to the open file.
    if (copy != kNone) ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    return copy;
}

bool TNativeSocket::wasReset(int descriptor) {
#ifdef Q_OS_LINUX
    // An orderly close leaves the socket waiting for our close; a reset closes it at once.
    tcp_info info = {};
    socklen_t size = sizeof info;
    // TCP_CLOSE means the connection is already gone; after the peer's FIN the state is CLOSE_WAIT
    // instead. A failed getsockopt counts as no reset.
    return ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
#else
    Q_UNUSED(descriptor);
    return false;
#endif
}

int TNativeSocket::makeSpare() {
    // Gives -1 when /dev/null cannot be opened.
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool TNativeSocket::makeWakePair(int pair[2]) {
    // Both ends are non-blocking, so wake cannot stall on a full buffer and drain stops once the
    // pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return false;
    makeNonBlocking(pair[0]);
    makeNonBlocking(pair[1]);
    return true;
}

void TNativeSocket::wake(int writer) {
    const char byte = 1;
    // A failed send, such as EAGAIN on a full buffer, is ignored; the reader is already readable
    // then.
    [[maybe_unused]] const ssize_t sent = ::send(writer, &byte, 1, kSendFlags);
}

void TNativeSocket::drain(int reader) {
    char bytes[64];
    // Reads until recv returns 0 or -1. On the non-blocking reader, EAGAIN ends the loop, so many
    // wakes collapse into one.
    while (::recv(reader, bytes, sizeof bytes, 0) > 0) {
    }
}

int TNativeSocket::connectTo(const QHostAddress& address, quint16 port, int ms) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
        length = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        in4.sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof in4;
    }
    const auto failed = [&](const QString& reason) {
        return TSocketError(
            QStringLiteral("cannot connect to %1:%2: %3").arg(address.toString()).arg(port).arg(reason));
    };
    const int descriptor = ::socket(storage.ss_family, SOCK_STREAM, 0);
    if (descriptor == -1) throw failed(lastErrorText());
    makeNonBlocking(descriptor);
    // A connect that completes at once returns the descriptor directly.
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&storage), length) == 0) return descriptor;
    if (errno != EINPROGRESS) {
        const QString reason = lastErrorText();
        ::close(descriptor);
        throw failed(reason);
    }
    // Writability marks the end of a non-blocking connect, whether it succeeded or failed, and
    // SO_ERROR tells which. A timeout or a failed poll is reported as ETIMEDOUT.
    pollfd fd{descriptor, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (!pollRetrying(&fd, 1, ms))
        error = ETIMEDOUT;
    else
        ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
        ::close(descriptor);
        throw failed(QString::fromLocal8Bit(std::strerror(error)));
    }
    return descriptor;
}

void TNativeSocket::shutdownSending(int descriptor) {
    ::shutdown(descriptor, SHUT_WR);
}

int TNativeSocket::waitForEither(int first, int second, int ms) {
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    // 0 cannot tell a timeout from a failed poll.
    if (!pollRetrying(fds, 2, ms)) return 0;
    return (fds[0].revents != 0 ? 1 : 0) | (fds[1].revents != 0 ? 2 : 0);
}
