#pragma once

#include <QString>
#include <stdexcept>

// Base of the errors the program raises itself. The text is what the user sees.
class TError : public std::runtime_error {
public:
    explicit TError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A file or folder could not be created, opened or written.
class TIOError : public TError {
public:
    using TError::TError;
};

// A socket could not be opened, written or read.
class TSocketError : public TError {
public:
    using TError::TError;
};
