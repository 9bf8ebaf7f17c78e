#pragma once

#include <QHostAddress>
#include <QString>
#include <functional>

// The address a target box names, a literal address or a host name.
namespace THostLookup {
// The first address of aName. A name is looked up by Qt's lookup threads; on a fiber only that
// fiber waits, and it gives up once aStop says so, returning a null address. Throws TSocketError
// when nothing is found.
QHostAddress first(const QString& aName, const std::function<bool()>& aStop = {});
}  // namespace THostLookup
