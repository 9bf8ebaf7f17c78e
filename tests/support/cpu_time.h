#pragma once

#include <chrono>

// CPU time this process has used so far, all threads together.
std::chrono::milliseconds processCpuTime();

// CPU time another process of this machine has used so far (Linux); zero when it cannot tell.
std::chrono::milliseconds processCpuTime(long long pid);
