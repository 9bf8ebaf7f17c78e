#pragma once

#include <memory>
#include <thread>
#include <vector>

namespace asio {
class io_context;
}

// The fixed set of event loops every connection of the process runs on: one
// thread each, one per core and at least two, whatever the number of devices and
// connections. Started at first use and kept until the process ends.
class TIoPool {
public:
    static TIoPool& instance();

    // The loops take work in turn.
    asio::io_context& next();
    int size() const { return static_cast<int>(fLoops.size()); }

private:
    struct TLoop;

    TIoPool();
    ~TIoPool() = delete;
    void warmUp();

    std::vector<std::unique_ptr<TLoop>> fLoops;
};
