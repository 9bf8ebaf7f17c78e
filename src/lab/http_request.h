#pragma once

#include <QByteArray>
#include <QMap>

// One HTTP/1.1 request as the control API reads it.
struct THttpRequest {
    QByteArray method;
    // The target's path and its query, without the "?".
    QByteArray path;
    QByteArray query;
    // Names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    // What parse() makes of the bytes received so far.
    struct TParse;

    static constexpr qsizetype kMaxHead = 16 * 1024;
    static constexpr qsizetype kMaxBody = 1024 * 1024;

    // Reads one request from the start of the bytes. Bodies come only with
    // Content-Length; the head and the body are bounded. Once the head is in, an
    // Incomplete parse already carries the method, target and headers, so a
    // request can be turned away before its body is read.
    static TParse parse(const QByteArray& bytes);
};

struct THttpRequest::TParse {
    enum class TStatus { Incomplete, Complete, Error } status = TStatus::Incomplete;
    // With Error: the status code to answer (400, 413, 431, 501, 505).
    int errorCode = 0;
    // The head is whole and valid; with Incomplete only the body is missing.
    bool headRead = false;
    THttpRequest request;
};
