/*
 * Decides whether a control API request may go on, judging only its Host, Sec-Fetch-Site and
 * Origin headers. It returns a refusal carrying a status and reason, or an empty one. hostName
 * reduces Host to a lowercase name or address, hostAllowed matches that against localhost, the
 * given names and the local address, and check then refuses cross-site fetches and foreign
 * origins.
 */
#include "lab/control_access.h"

#include "lab/http_request.h"

namespace {

bool isDigits(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

TControlAccess::TControlAccess(QStringList hostNames) : fHostNames(std::move(hostNames)) {
    // Lowercased once, since hostName always returns lowercase text.
    for (QString& name : fHostNames) name = name.toLower();
}

QString TControlAccess::hostName(const QByteArray& host) {
    QByteArray name = host;
    QByteArray port;
    // "[::1]:8080" gives "::1". No "]", text after "]" other than ":digits", or brackets around
    // anything but an IPv6 address all give empty.
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0) return {};
        name = host.mid(1, close - 1);
        const QByteArray rest = host.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return {};
        port = rest.mid(1);
        if (rest.startsWith(':') && !isDigits(port)) return {};
        return QHostAddress(QString::fromLatin1(name)).protocol() == QAbstractSocket::IPv6Protocol
                   ? QString::fromLatin1(name).toLower()
                   : QString();
    }
    if (const qsizetype colon = host.indexOf(':'); colon >= 0) {
        name = host.left(colon);
        // "host:8080" gives "host", while "host:" and "host:x" give empty, because an empty port
        // is not digits.
        if (!isDigits(host.mid(colon + 1))) return {};
    }
    // A trailing dot is dropped, so "Example.COM." becomes "example.com".
    if (name.endsWith('.')) name.chop(1);
    if (name.isEmpty()) return {};
    for (const char c : name)
        if (!(c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z')))
            return {};
    return QString::fromLatin1(name).toLower();
}

bool TControlAccess::hostAllowed(const QByteArray& host, const QHostAddress& localAddress) const {
    const QString name = hostName(host);
    if (name.isEmpty()) return false;
    if (name == QLatin1String("localhost") || fHostNames.contains(name)) return true;
    // An address is never rebound: it is allowed when it is the one the client reached.
    const QHostAddress address(name);
    return !address.isNull() && address.isEqual(localAddress, QHostAddress::ConvertV4MappedToIPv4);
}

TControlAccess::TRefusal TControlAccess::check(const THttpRequest& request,
                                               const QHostAddress& localAddress) const {
    // A browser always names the host; a client without one is no page's.
    const auto host = request.headers.find("host");
    // A request without a Host header passes this step.
    if (host != request.headers.end() && !hostAllowed(*host, localAddress))
        return {
            421,
            QStringLiteral("this server does not answer for the host %1").arg(QString::fromLatin1(*host))};
    const QByteArray site = request.headers.value("sec-fetch-site").toLower();
    if (site == "cross-site" || site == "same-site")
        return {403, QStringLiteral("requests from other sites are refused")};
    if (const auto origin = request.headers.find("origin"); origin != request.headers.end()) {
        const bool own = host != request.headers.end() && origin->toLower() == "http://" + host->toLower();
        if (!own)
            return {
                403,
                QStringLiteral("requests from the origin %1 are refused").arg(QString::fromLatin1(*origin))};
    }
    return {};
}
