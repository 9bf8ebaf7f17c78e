#include "bad_peers.h"

#include <QRandomGenerator>

// Connects all three peers before any of them sends. It then floods 512 KiB of noise seeded by the
// port, sends the quitter's message and closes it, and sends the big message.
bool TBadPeers::unleash(quint16 port, const QByteArray& quitterMessage, const QByteArray& bigMessage) {
    if (!flood.connectTo(port) || !quitter.connectTo(port) || !big.connectTo(port)) return false;
    QRandomGenerator random(port);
    QByteArray noise(512 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random.bounded(256));
    flood.send(noise);
    quitter.send(quitterMessage);
    quitter.close();
    big.send(bigMessage);
    return true;
}
