#include "platform/host_lookup.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/errors.h"
#include "platform/fiber.h"
#include "platform/post.h"

namespace {

// How often a fiber waiting on a lookup looks whether it is to stop.
constexpr int kStopCheckMs = 200;

// What the lookup hands back to the fiber that waits for it.
struct TAnswer {
    std::mutex lock;
    bool done = false;
    QList<QHostAddress> addresses;
    std::weak_ptr<TFiber> waiting;
};

// Null when stopped before the answer came.
std::optional<QList<QHostAddress>> lookUpOnFiber(const QString& aName, const std::function<bool()>& aStop) {
    auto answer = std::make_shared<TAnswer>();
    answer->waiting = TFiber::current()->shared_from_this();
    // A lookup is started from the UI thread, whose loop takes its answer; the I/O loop goes on.
    TPost::to(QCoreApplication::instance(), [answer, aName] {
        QHostInfo::lookupHost(aName, QCoreApplication::instance(), [answer](const QHostInfo& aInfo) {
            std::shared_ptr<TFiber> fiber;
            {
                std::lock_guard guard(answer->lock);
                answer->addresses = aInfo.addresses();
                answer->done = true;
                fiber = answer->waiting.lock();
            }
            if (fiber) fiber->wake();
        });
    });
    for (;;) {
        {
            std::lock_guard guard(answer->lock);
            if (answer->done) return answer->addresses;
        }
        if (aStop && aStop()) return std::nullopt;
        TFiber::sleep(kStopCheckMs);
    }
}

}  // namespace

QHostAddress THostLookup::first(const QString& aName, const std::function<bool()>& aStop) {
    const QString name = aName.trimmed();
    const QHostAddress literal(name);
    if (!literal.isNull()) return literal;
    QList<QHostAddress> found;
    if (!TFiber::current()) {
        found = QHostInfo::fromName(name).addresses();
    } else if (auto answered = lookUpOnFiber(name, aStop)) {
        found = *answered;
    } else {
        return {};
    }
    if (found.isEmpty())
        throw TSocketError(QStringLiteral("cannot find the target address \"%1\"").arg(name));
    return found.first();
}
