#pragma once

#include <QByteArray>
#include <QString>

// The script that ends the browser through the product's task-kill tool: a batch
// file on Windows, a shell script elsewhere, both in zephlen/temp on the drive root.
class TWebAlarmKillScript {
public:
    // Where the script lies on this system.
    static QString path();
    // Its two lines: the task-kill tool with the browser's program name, then exit.
    static QByteArray content();
    // Writes the script when it is missing and leaves an existing one as it is.
    // Raises TIOError when it cannot be written (its folder missing, say).
    static void ensure();
};
