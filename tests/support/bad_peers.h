#pragma once

#include <QByteArray>

#include "fake_client.h"

// Three middlewares that misbehave on one listener at once: one floods it with
// random bytes, one leaves right after sending, one sends a megabyte in one go.
// Whatever they do, they may end only their own connections.
class TBadPeers {
public:
    // Connects all three and lets them loose; false when one could not connect.
    bool unleash(quint16 port, const QByteArray& quitterMessage, const QByteArray& bigMessage);

    TFakeClient flood, quitter, big;
};
