#include "hl7/exprivia_trace.h"

#include <algorithm>

namespace {

const QString kMarker = QStringLiteral("RX:");
constexpr QChar kFS(0x1c);
constexpr QChar kCR(0x0d);

}  // namespace

QString TExpriviaTrace::nextFrame() {
    const qsizetype at = fText.indexOf(kMarker, fPos);
    if (at < 0) {
        fText.clear();
        fPos = 0;
        return {};
    }
    fPos = std::min(at + kMarker.size() + 1, fText.size());
    const qsizetype end = fText.indexOf(kFS, fPos);
    return end < 0 ? QString() : fText.mid(fPos, end - fPos + 1);
}

QList<TExpriviaTrace::TPiece> TExpriviaTrace::pieces(const QString& frame) {
    QList<TPiece> result;
    qsizetype start = 0;
    while (start < frame.size()) {
        const qsizetype cr = frame.indexOf(kCR, start);
        const qsizetype end = cr < 0 ? frame.size() : cr;
        result.append({frame.mid(start, end - start), frame.mid(start, 10)});
        start = end + 1;
    }
    return result;
}

QString TExpriviaTrace::status(const QTime& time, const QString& head) {
    return time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('-') + head;
}
