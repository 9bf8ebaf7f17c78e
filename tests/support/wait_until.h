#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// Runs the event loop until done() holds or the deadline passes; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5s);

// Lets the event loop run for a while, for "nothing more must happen" checks.
void runEventLoop(std::chrono::milliseconds duration);
