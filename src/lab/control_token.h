#pragma once

#include <QByteArray>
#include <QString>

// The control API's token when none is given: made at start, kept in a file only
// the user can read, and gone at exit, so that a client of the same user reads it
// and nobody else can.
class TControlToken {
public:
    // 32 random bytes from the system's source, written in hex.
    static QByteArray generate();
    // $XDG_RUNTIME_DIR/tessaly, or ~/.local/state/tessaly where that is unset.
    static QString folder();
    // Writes the token to folder()/control-PORT.token, mode 0600 in a folder of mode
    // 0700 that the user owns. Returns the file's path; empty with error set when it cannot.
    static QString write(const QByteArray& token, quint16 port, QString& error);
    // The token a file holds: its first line without surrounding blanks. Empty with
    // error set when the file cannot be read or holds none.
    static QByteArray read(const QString& path, QString& error);
    // The most a token file is read of.
    static constexpr qint64 kMaxFileBytes = 4096;
};
