// The benchmark's floor: one thread, one epoll set, and every read answered at once
// with the same document, as a minimal server would.
//
//   tessaly_epoll_responder PORT REPLY_FILE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Prints what failed on standard error and ends the process with status 1; used for wrong usage
// and for a listener that cannot be set up.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "tessaly_epoll_responder: %s\n", what);
    std::exit(1);
}

int listenOn(int port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4096) != 0)
        fail("cannot listen");
    return listener;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: tessaly_epoll_responder PORT REPLY_FILE");
    std::ifstream file(argv[2], std::ios::binary);
    // The reply is read once, before listening, and sent unchanged for every request.
    const std::string reply((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const int listener = listenOn(std::atoi(argv[1]));
    const int epoll = ::epoll_create1(0);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    epoll_event events[256];
    char buffer[65536];
    while (true) {
        // No timeout. Interest is level-triggered EPOLLIN, so a socket with unread data is
        // reported again on the next wait.
        const int count = ::epoll_wait(epoll, events, 256, -1);
        for (int e = 0; e < count; ++e) {
            const int descriptor = events[e].data.fd;
            if (descriptor == listener) {
                int accepted;
                // Takes connections until accept4 fails, which happens when none are left waiting.
                // Each new socket is non-blocking and watched for input.
                while ((accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    epoll_event added{};
                    added.events = EPOLLIN;
                    added.data.fd = accepted;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, accepted, &added);
                }
                continue;
            }
            // One recv for each readiness event. Any bytes count as a request, whatever they hold,
            // and get the whole reply.
            const ssize_t read = ::recv(descriptor, buffer, sizeof buffer, 0);
            if (read <= 0) {
                // A return of 0 means the peer closed; errors other than EAGAIN also close the
                // socket. EAGAIN waits for the next event.
                if (read == 0 || errno != EAGAIN) ::close(descriptor);
                continue;
            }
            // A reply this small fits the socket's buffer whole.
            if (::send(descriptor, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) ::close(descriptor);
        }
    }
}
