// The benchmark's load: N connections to one port on loopback, each asking at a
// steady rate (or holding still when the rate is 0), on one epoll thread.
//
//   tessaly_load --port P --connections N [--rate R] [--settle-ms MS] [--seconds S]
//                [--request TEXT] [--reply-end TEXT] [--send-bytes N]
//                [--hosts FILE] [--within-ms MS]
//
// Prints "ready" once every connection is up and the settle time has passed, then
// after S seconds of asking (and up to two more for late replies) one JSON line:
// connected, sent, answered, within (answers in MS at most), p50_ms, p99_ms, max_ms;
// the connections close when standard input ends. --hosts spreads the connections over
// the IPv4 addresses of FILE, one a line, in turn (each a device of its own); without
// it they all go to 127.0.0.1. --send-bytes sends one message of N control bytes on
// the first connection instead and times nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
    int port = 0;
    int connections = 1;
    double rate = 0;
    int settleMs = 0;
    double seconds = 10;
    std::string request = "status?";
    std::string replyEnd = "\r\n";
    long sendBytes = 0;
    std::vector<in_addr_t> hosts{htonl(INADDR_LOOPBACK)};
    double withinMs = 0;
};

struct TClient {
    int descriptor = -1;
    bool waiting = false;
    Clock::time_point sentAt;
    std::string received;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "tessaly_load: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

std::vector<in_addr_t> readHosts(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) fail(path);
    std::vector<in_addr_t> hosts;
    char line[64];
    while (std::fgets(line, sizeof line, file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        in_addr address{};
        if (*line && ::inet_pton(AF_INET, line, &address) == 1) hosts.push_back(address.s_addr);
    }
    std::fclose(file);
    if (hosts.empty()) {
        std::fprintf(stderr, "tessaly_load: no IPv4 address in %s\n", path);
        std::exit(2);
    }
    return hosts;
}

TOptions parse(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            options.port = std::atoi(value);
        else if (name == "--connections")
            options.connections = std::atoi(value);
        else if (name == "--rate")
            options.rate = std::atof(value);
        else if (name == "--settle-ms")
            options.settleMs = std::atoi(value);
        else if (name == "--seconds")
            options.seconds = std::atof(value);
        else if (name == "--request")
            options.request = value;
        else if (name == "--reply-end")
            options.replyEnd = value;
        else if (name == "--send-bytes")
            options.sendBytes = std::atol(value);
        else if (name == "--within-ms")
            options.withinMs = std::atof(value);
        else if (name == "--hosts")
            options.hosts = readHosts(value);
        else {
            std::fprintf(stderr, "tessaly_load: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

// Blocking connect, then non-blocking use: loopback connects finish at once.
int connectTo(in_addr_t host, int port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = host;
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
    const int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return descriptor;
}

void sendAll(int descriptor, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(descriptor, data, size, MSG_NOSIGNAL);
        if (sent < 0) fail("send");
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

double percentile(std::vector<double>& values, double share) {
    if (values.empty()) return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

class TLoad {
public:
    explicit TLoad(const TOptions& options) : fOptions(options), fEpoll(::epoll_create1(0)) {
        if (fEpoll < 0) fail("epoll_create1");
    }

    void connectAll() {
        fClients.resize(static_cast<size_t>(fOptions.connections));
        for (size_t i = 0; i < fClients.size(); ++i) {
            fClients[i].descriptor = connectTo(fOptions.hosts[i % fOptions.hosts.size()], fOptions.port);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = i;
            if (::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fClients[i].descriptor, &event) != 0) fail("epoll_ctl");
        }
    }

    // Sends the big message in one go; the peer's reading paces it.
    void sendBig() {
        const std::string big(static_cast<size_t>(fOptions.sendBytes), '\x01');
        sendAll(fClients.front().descriptor, big.data(), big.size());
    }

    void run() {
        using namespace std::chrono;
        const Clock::time_point start = Clock::now();
        const Clock::time_point end =
            start + duration_cast<Clock::duration>(duration<double>(fOptions.seconds));
        if (fOptions.rate > 0) {
            const duration<double> period(1.0 / fOptions.rate);
            for (size_t i = 0; i < fClients.size(); ++i)
                fDue.push(
                    {start + duration_cast<Clock::duration>(period * (double(i) / double(fClients.size()))),
                     i});
        }
        const Clock::time_point drained = end + seconds(2);
        while (true) {
            const Clock::time_point now = Clock::now();
            if (now >= drained || (now >= end && outstanding() == 0)) break;
            sendDue(now, end);
            Clock::time_point wake = now < end ? end : drained;
            if (now < end && !fDue.empty()) wake = std::min(wake, fDue.top().when);
            // Rounded up, so a wait never ends just before its time and spins.
            receive(static_cast<int>(duration_cast<milliseconds>(wake - now).count()) + 1);
        }
    }

    void report() {
        std::printf(
            "{\"connected\": %zu, \"sent\": %ld, \"answered\": %ld, \"within\": %ld, \"p50_ms\": %.2f, "
            "\"p99_ms\": %.2f, \"max_ms\": %.2f}\n",
            fClients.size(), fSent, fAnswered,
            static_cast<long>(std::count_if(fLatencies.begin(), fLatencies.end(),
                                            [this](double ms) { return ms <= fOptions.withinMs; })),
            percentile(fLatencies, 0.50), percentile(fLatencies, 0.99),
            fLatencies.empty() ? 0.0 : *std::max_element(fLatencies.begin(), fLatencies.end()));
    }

private:
    struct TDue {
        Clock::time_point when;
        size_t client;
        bool operator>(const TDue& other) const { return when > other.when; }
    };

    long outstanding() const { return fSent - fAnswered; }

    void sendDue(Clock::time_point now, Clock::time_point end) {
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fOptions.rate));
        while (!fDue.empty() && fDue.top().when <= now && now < end) {
            TDue due = fDue.top();
            fDue.pop();
            TClient& client = fClients[due.client];
            // One request at a time a connection: a late reply pushes the next one back.
            if (client.waiting) {
                fLate.push_back(due.client);
                continue;
            }
            ask(client, now);
            fDue.push({due.when + period, due.client});
        }
    }

    void ask(TClient& client, Clock::time_point now) {
        sendAll(client.descriptor, fOptions.request.data(), fOptions.request.size());
        client.waiting = true;
        client.sentAt = now;
        ++fSent;
    }

    void receive(int timeoutMs) {
        epoll_event events[256];
        const int count = ::epoll_wait(fEpoll, events, 256, timeoutMs);
        if (count < 0 && errno != EINTR) fail("epoll_wait");
        const Clock::time_point now = Clock::now();
        char buffer[65536];
        for (int e = 0; e < count; ++e) {
            const size_t index = events[e].data.u64;
            TClient& client = fClients[index];
            const ssize_t read = ::recv(client.descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (read == 0) {
                std::fprintf(stderr, "tessaly_load: the server closed a connection\n");
                std::exit(1);
            }
            if (read < 0) continue;
            client.received.append(buffer, static_cast<size_t>(read));
            if (!client.waiting || !endsWith(client.received, fOptions.replyEnd)) continue;
            client.received.clear();
            client.waiting = false;
            ++fAnswered;
            fLatencies.push_back(std::chrono::duration<double, std::milli>(now - client.sentAt).count());
            resumeLate(index, now);
        }
    }

    // A connection whose turn came while it waited asks as soon as its reply is in.
    void resumeLate(size_t index, Clock::time_point now) {
        const auto late = std::find(fLate.begin(), fLate.end(), index);
        if (late == fLate.end()) return;
        fLate.erase(late);
        ask(fClients[index], now);
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fOptions.rate));
        fDue.push({now + period, index});
    }

    bool endsWith(const std::string& text, const std::string& end) const {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    TOptions fOptions;
    int fEpoll;
    std::vector<TClient> fClients;
    std::priority_queue<TDue, std::vector<TDue>, std::greater<>> fDue;
    std::vector<size_t> fLate;
    long fSent = 0;
    long fAnswered = 0;
    std::vector<double> fLatencies;
};

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = parse(argc, argv);
    if (options.port <= 0 || options.connections <= 0) {
        std::fprintf(stderr, "usage: tessaly_load --port P --connections N [--rate R] [--seconds S]\n");
        return 2;
    }
    TLoad load(options);
    load.connectAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    std::printf("ready\n");
    std::fflush(stdout);
    if (options.sendBytes > 0) {
        load.sendBig();
        return 0;
    }
    load.run();
    load.report();
    std::fflush(stdout);
    // The connections stay until the caller has read the figures, so closing them
    // is not counted against the server.
    for (int c; (c = std::getchar()) != EOF;) {
    }
    return 0;
}
