/*
 * Reads the CPU time spent by this process, from GetProcessTimes on Windows or the POSIX process
 * CPU clock elsewhere. For another process it reads /proc/<pid>/stat on Linux; other systems and
 * an unreadable file give zero.
 */
#include "cpu_time.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#endif

std::chrono::milliseconds processCpuTime() {
#ifdef Q_OS_WIN
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    const auto ticks = [](FILETIME t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns units, so 10000 of them make one millisecond; kernel and user time
    // are summed.
    return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
#endif
}

std::chrono::milliseconds processCpuTime(long long pid) {
#ifdef Q_OS_LINUX
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return {};
    // The name in parentheses may hold blanks: count the fields after its end.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long userTicks = 0, systemTicks = 0;
    // State is field 3; user and system time are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) userTicks = std::stoll(field);
        if (index == 15) systemTicks = std::stoll(field);
    }
    // Ticks are multiplied before dividing to keep fractions of a second: 250 ticks at 100 per
    // second give 2500 ms.
    return std::chrono::milliseconds((userTicks + systemTicks) * 1000 / ::sysconf(_SC_CLK_TCK));
#else
    Q_UNUSED(pid);
    return {};
#endif
}
