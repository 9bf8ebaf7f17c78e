#include "platform/clock.h"

#include <mutex>

namespace {

std::mutex gLock;
std::function<QDateTime()> gSource;

}  // namespace

QDateTime TClock::now() {
    std::lock_guard lock(gLock);
    return gSource ? gSource() : QDateTime::currentDateTime();
}

void TClock::set(std::function<QDateTime()> source) {
    std::lock_guard lock(gLock);
    gSource = std::move(source);
}

void TClock::reset() {
    set({});
}
