#include "platform/descriptor_limit.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "platform/native_socket.h"

namespace {

std::atomic<int> gReserved{0};

std::mutex gSpareLock;
int gSpare = TNativeSocket::kNone;

}  // namespace

void TDescriptorLimit::raiseToHard() {
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    // macOS refuses RLIM_INFINITY; its real ceiling is OPEN_MAX.
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
#ifdef OPEN_MAX
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, OPEN_MAX);
        ::setrlimit(RLIMIT_NOFILE, &limit);
#endif
    }
}

int TDescriptorLimit::soft() {
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

int TDescriptorLimit::inUse() {
    // Every open descriptor, as the system lists them; the directory's own is left out.
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory) return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(directory))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(directory);
    return std::max(0, count - 1);
}

int TDescriptorLimit::connectionRoom() {
    return std::max(0, soft() - kReserved - gReserved.load());
}

void TDescriptorLimit::reserve(int count) {
    gReserved += count;
}

void TDescriptorLimit::release(int count) {
    gReserved -= count;
}

int TDescriptorLimit::reserved() {
    return gReserved;
}

bool TDescriptorLimit::refuseOne(int listener, const QByteArray& farewell) {
    std::lock_guard lock(gSpareLock);
    if (gSpare != TNativeSocket::kNone) TNativeSocket::close(gSpare);
    bool outOfDescriptors = false;
    const int descriptor = TNativeSocket::accept(listener, outOfDescriptors);
    if (descriptor != TNativeSocket::kNone) {
        // A fresh socket takes a short answer whole; what does not fit is dropped with the close.
        // Sent by the system call itself: a fiber must not give way while it holds the lock.
        if (!farewell.isEmpty())
            ::send(descriptor, farewell.constData(), farewell.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        TNativeSocket::close(descriptor);
    }
    gSpare = TNativeSocket::makeSpare();
    return descriptor != TNativeSocket::kNone;
}

void TDescriptorLimit::keepSpare() {
    std::lock_guard lock(gSpareLock);
    if (gSpare == TNativeSocket::kNone) gSpare = TNativeSocket::makeSpare();
}
