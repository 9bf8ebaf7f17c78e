#include "app/headless_accessibility.h"

#include <dlfcn.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QTimer>
#include <unordered_set>

namespace {

class TSilentInterface;

// Made since the event loop last ran.
std::unordered_set<TSilentInterface*>& made() {
    static std::unordered_set<TSilentInterface*> interfaces;
    return interfaces;
}

// Invalid, so no accessibility event goes further than asking for it.
class TSilentInterface final : public QAccessibleInterface {
public:
    explicit TSilentInterface(QObject* object) : fObject(object) { made().insert(this); }
    ~TSilentInterface() override { made().erase(this); }
    bool isValid() const override { return false; }
    QObject* object() const override { return fObject; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }

private:
    QObject* const fObject;
};

// Qt's cache of interfaces keeps each one with a connection to its control's destruction. The
// cache is Qt's own, so it is looked up by name; without it the interfaces stay where they are.
QObject* interfaceCache() {
    static QObject* const cache = []() -> QObject* {
        using TInstance = QObject* (*)();
        const auto instance =
            reinterpret_cast<TInstance>(::dlsym(RTLD_DEFAULT, "_ZN16QAccessibleCache8instanceEv"));
        QObject* found = instance ? instance() : nullptr;
        return found && found->inherits("QAccessibleCache") ? found : nullptr;
    }();
    return cache;
}

// Takes what the cache holds for the interfaces made, connection and all; a control asked
// again later gets a new one.
void forgetMade() {
    QObject* cache = interfaceCache();
    if (!cache) return;
    const auto interfaces = std::exchange(made(), {});
    for (TSilentInterface* interface : interfaces) {
        if (QObject::disconnect(interface->object(), &QObject::destroyed, cache, nullptr))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
    }
}

// The last factory installed is asked first; the application itself keeps its own.
QAccessibleInterface* silentFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (made().empty()) QTimer::singleShot(0, &forgetMade);
    return new TSilentInterface(object);
}

}  // namespace

void THeadlessAccessibility::install() {
    QAccessible::installFactory(silentFactory);
}
