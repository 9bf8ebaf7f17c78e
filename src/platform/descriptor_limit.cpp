#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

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

int TDescriptorLimit::connectionRoom() {
    return std::max(0, soft() - kReserved);
}
