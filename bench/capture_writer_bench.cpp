// How the capture writer keeps up: a steady 10,000 events a second from four
// connection threads, then a burst as fast as they can add. Reports the rate
// written and the longest time one add() held a connection thread.
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "lab/capture_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TResult {
    double eventsPerSecond;
    double longestAddMicroseconds;
};

// Each thread adds perThread events, one every pause (none for a burst).
TResult measure(int threads, int perThread, std::chrono::microseconds pause) {
    QTemporaryDir folder;
    TCaptureWriter writer(folder.filePath("capture.jsonl"));
    std::atomic<long long> longest{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t)
        producers.emplace_back([&, t] {
            TTrafficEvent event;
            event.panel = "BDAlarisInfusionPump";
            event.peerAddress = "127.0.0.1";
            event.bytes = QByteArray(300, 'x');
            event.text = QString(300, 'x');
            Clock::time_point next = Clock::now();
            for (int i = 0; i < perThread; ++i) {
                event.sequence = qint64(t) * perThread + i;
                const Clock::time_point before = Clock::now();
                writer.add(event);
                const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before);
                long long seen = longest;
                while (took.count() > seen && !longest.compare_exchange_weak(seen, took.count())) {
                }
                next += pause;
                std::this_thread::sleep_until(next);
            }
        });
    for (std::thread& producer : producers) producer.join();
    writer.close();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {threads * perThread / seconds, longest / 1000.0};
}

}  // namespace

int main() {
    const TResult steady = measure(4, 5000, std::chrono::microseconds(400));
    std::printf("capture, steady 10000/s for 2 s: %.0f events/s written, longest add %.1f us\n",
                steady.eventsPerSecond, steady.longestAddMicroseconds);
    const TResult burst = measure(4, 50000, std::chrono::microseconds(0));
    std::printf("capture, burst of 200000: %.0f events/s written, longest add %.1f us\n",
                burst.eventsPerSecond, burst.longestAddMicroseconds);
    return 0;
}
