#pragma once

#include <chrono>

// CPU time this process has used so far, all threads together.
std::chrono::milliseconds processCpuTime();
