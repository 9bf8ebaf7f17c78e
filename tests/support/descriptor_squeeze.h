#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Leaves this process without a free descriptor while it lives: the soft limit
// drops to just above the highest one open and every gap below is filled, so the
// next open, socket or accept fails with EMFILE. Make the sockets a test needs
// before; the limit and the gaps are given back at the end.
class TDescriptorSqueeze {
public:
    TDescriptorSqueeze() {
        ::getrlimit(RLIMIT_NOFILE, &fSaved);
        int highest = 2;
        if (DIR* directory = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(directory))
                if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
            ::closedir(directory);
        }
        // Every gap up to the highest is filled, the directory's own descriptor among them.
        for (;;) {
            const int filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (filler == -1) break;
            if (filler > highest) {
                ::close(filler);
                break;
            }
            fFillers.push_back(filler);
        }
        rlimit squeezed = fSaved;
        squeezed.rlim_cur = rlim_t(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &squeezed);
    }
    ~TDescriptorSqueeze() {
        ::setrlimit(RLIMIT_NOFILE, &fSaved);
        for (const int filler : fFillers) ::close(filler);
    }
    TDescriptorSqueeze(const TDescriptorSqueeze&) = delete;
    TDescriptorSqueeze& operator=(const TDescriptorSqueeze&) = delete;

    // Whether a descriptor can be had now.
    static bool exhausted() {
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe == -1) return true;
        ::close(probe);
        return false;
    }

private:
    rlimit fSaved = {};
    std::vector<int> fFillers;
};
