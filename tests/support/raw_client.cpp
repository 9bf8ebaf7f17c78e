/*
 * Wraps one blocking IPv4 stream socket that connects to loopback, sends whole buffers and reads
 * until a stop condition. The descriptor is made in the constructor and closed in the destructor,
 * so each object holds one socket for its life.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <chrono>
#include <thread>

TRawClient::TRawClient(int receiveBuffer) : fDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set before connecting, since the receive buffer affects the window offered in the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(fDescriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
}

TRawClient::TRawClient(quint16 port) : TRawClient() {
    connectTo(port);
}

TRawClient::~TRawClient() {
    ::close(fDescriptor);
}

bool TRawClient::connectTo(quint16 port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool TRawClient::send(const QByteArray& bytes) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; a
    // short send also counts as failure.
    return ::send(fDescriptor, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
}

TRawClient::TReceived TRawClient::receive(int ms, qsizetype bytesPerSecond, qsizetype until) {
    TReceived received;
    pollfd fd = {fDescriptor, POLLIN, 0};
    QElapsedTimer timer;
    timer.start();
    // poll waits up to ms for each chunk, so ms limits the idle time, not the total.
    while (!received.closed && (until <= 0 || received.bytes.size() < until) && ::poll(&fd, 1, ms) > 0) {
        char chunk[16 * 1024];
        const ssize_t count = ::recv(fDescriptor, chunk, sizeof chunk, 0);
        // recv gives 0 on an orderly close and -1 on an error such as a reset; both end the loop.
        received.closed = count <= 0;
        received.reset = count < 0;
        if (count > 0) received.bytes.append(chunk, count);
        // With bytesPerSecond 8192, after 16384 bytes the loop sleeps until 2000 ms have passed
        // since the start.
        if (bytesPerSecond > 0)
            while (timer.elapsed() * bytesPerSecond / 1000 < received.bytes.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return received;
}
