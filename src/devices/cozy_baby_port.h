#pragma once

#include <QString>

// Port numbers as the port box holds them.
class TCozyBabyPort {
public:
    static constexpr int kDefaultListenPort = 4567;

    // The port to listen on: 4567 when the text is not a number; raises TError
    // above 65535. 0 lets the system choose.
    static quint16 listenPort(const QString& text);
    // The port to connect to: 0 (which no server has) when the text is not a number.
    static int clientPort(const QString& text);
};
