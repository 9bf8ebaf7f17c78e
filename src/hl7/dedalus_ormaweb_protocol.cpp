#include "hl7/dedalus_ormaweb_protocol.h"

#include "core/string_utils.h"

namespace {

constexpr QChar kCR(TStringUtils::CR);

// Walks a message segment by segment the way repeated readString(text, CR)
// would, without copying the rest of the text at every step, so a read with
// many segments costs no more than its length.
class TSegmentReader {
public:
    explicit TSegmentReader(const QString& aText) : fText(aText) {}

    // The text up to the next CR, which is dropped; empty, consuming nothing,
    // when no CR is left.
    QString next() {
        const qsizetype end = fText.indexOf(kCR, fPosition);
        if (end < 0) return {};
        const QString segment = fText.mid(fPosition, end - fPosition);
        fPosition = end + 1;
        return segment;
    }

    // The rest is not empty and still holds a CR.
    bool hasMore() const { return fPosition < fText.size() && fText.indexOf(kCR, fPosition) >= 0; }

    // How many segments are left, without reading them.
    qsizetype countLeft() const { return QStringView(fText).mid(fPosition).count(kCR); }

private:
    const QString& fText;
    qsizetype fPosition = 0;
};

// The first aCount tokens of a segment, the segment name being token 1.
QStringList tokens(QString aSegment, int aCount) {
    QStringList read;
    for (int i = 0; i < aCount; ++i) read << TStringUtils::readString(aSegment, u'|');
    return read;
}

}  // namespace

QString TDedalusOrmawebProtocol::getResponse() {
    return QChar(TStringUtils::VT) +
           QStringLiteral(
               "MSH|^~\\&|MIRTH||VANTRIX|DEDALUS|20180806135524||ACK^R01^ACK|20180806135524|P|2.4") +
           kCR + QStringLiteral("MSA|AA|1|Message Accepted") + kCR + QChar(TStringUtils::FS) + kCR;
}

TDedalusObservation TDedalusOrmawebProtocol::ParseMessage(const QString& aMessage) {
    TDedalusObservation shown;
    TSegmentReader segments(aMessage);
    segments.next();  // MSH, with the block start in front

    // Tokens count from the segment name, so token k is field k - 1; the
    // receiver's offsets are one field short for the name, birth date and sex.
    const QStringList pid = tokens(segments.next(), 8);
    shown.patientId = pid[3];
    QString name = pid[4];
    shown.firstName = TStringUtils::readString(name, u'^');
    shown.lastName = name;
    shown.birthDate = pid[6];
    shown.sex = pid[7];

    shown.bedId = tokens(segments.next(), 4)[3];
    shown.time = tokens(segments.next(), 8)[7];

    // Every later segment is a parameter, the block trailer included.
    while (shown.parameters.size() < kShownParameters && segments.hasMore()) {
        const QStringList obx = tokens(segments.next(), 7);
        shown.parameters << obx[3] + ' ' + obx[5] + ' ' + obx[6];
    }
    shown.parameterCount = shown.parameters.size() + segments.countLeft();
    return shown;
}
