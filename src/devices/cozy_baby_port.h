#pragma once

#include <QString>

// Port numbers as the port box holds them.
class TCozyBabyPort {
public:
    static constexpr int kDefaultPort = 4567;

    // The port to connect to: 0 (which no server has) when the text is not a number.
    static int clientPort(const QString& text);
};
