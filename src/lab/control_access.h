#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct THttpRequest;

// What the control API asks of every request before anything else, token or not,
// so that a web page in the tester's browser cannot drive the run: the Host is
// this server by address, localhost or a name it was given (a rebound name is
// not), and a request a page of another origin sends is refused.
class TControlAccess {
public:
    struct TRefusal {
        // 0 when the request may go on; 421 for a foreign Host, 403 for a foreign origin.
        int status = 0;
        QString reason;
    };

    // Names a client may give as Host besides localhost and the connection's own address.
    explicit TControlAccess(QStringList hostNames = {});

    // localAddress: the address the request's connection came in on.
    TRefusal check(const THttpRequest& request, const QHostAddress& localAddress) const;

    // The name or address of a Host header without its port; empty when it is not one.
    static QString hostName(const QByteArray& host);

private:
    bool hostAllowed(const QByteArray& host, const QHostAddress& localAddress) const;

    QStringList fHostNames;
};
