/*
 * Checks the line LoadAlarm builds from numbered field texts, and the status text clientStatus
 * builds from a peer address. The fields follow a leading $ and are separated by commas, and LF
 * alone ends the line. Texts go in untrimmed, and an empty one is sent as 0.
 */
#include "devices/artic_sun_protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QStringList kDefaults = {"13",   "36.5", "36.4", "34.5", "2",   "0",  "14.3", "14.4",
                               "16.5", "4.6",  "14.2", "0",    "0",   "60", "0",    "2.3",
                               "5",    "-7.1", "0",    "45",   "165", "1",  "4.00"};

// Numbers the fields from 1 in list order; this is the numbering that the $n$ placeholders in the
// cases refer to.
QList<TArticSunField> fields(QStringList texts) {
    QList<TArticSunField> all;
    for (int n = 1; n <= texts.size(); ++n) all.append({n, texts.at(n - 1)});
    return all;
}

TEST(ArticSunProtocol, DefaultsGiveTheDevicesEightyFourCharacterLine) {
    const QString line = TArticSunProtocol::LoadAlarm(fields(kDefaults));
    EXPECT_EQ(line,
              QStringLiteral(
                  "$,13,36.5,36.4,34.5,2,0,14.3,14.4,16.5,4.6,14.2,0,0,60,0,2.3,5,-7.1,0,45,165,1,4.00\n"));
    // The field texts take 59 characters; adding the "$," in front, 22 separating commas and the
    // closing LF gives 84.
    EXPECT_EQ(line.size(), 84);
}

TEST(ArticSunProtocol, FieldTextsGoInAsTyped) {
    struct Case {
        const char* name;
        int field;
        QString text;
        QString lineStart;
    };
    // The expected starts show field 2's $20$ becoming field 20's default text 45, while field 3's
    // $1$ stays as typed.
    const std::vector<Case> cases = {
        {"empty is 0", 2, "", "$,13,0,36.4,"},
        {"negative", 2, "-0.5", "$,13,-0.5,36.4,"},
        {"a comma adds a field", 2, "36,5", "$,13,36,5,36.4,"},
        {"a later placeholder takes that box's text", 2, "$20$", "$,13,45,36.4,"},
        {"an earlier one stays as typed", 3, "$1$", "$,13,36.5,$1$,"},
        {"not trimmed", 1, " 13 ", "$, 13 ,36.5,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList texts = kDefaults;
        texts[c.field - 1] = c.text;
        const QString line = TArticSunProtocol::LoadAlarm(fields(texts));
        EXPECT_TRUE(line.startsWith(c.lineStart)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(",4.00\n")))
            << "LF alone ends the line: " << line.toStdString();
    }
}

TEST(ArticSunProtocol, ClientStatusReadsTheAddressFirstByteLowest) {
    struct Case {
        const char* address;
        const char* status;
    };
    for (const Case c : {Case{"127.0.0.1", "Connected to client 16777343"},
                         Case{"192.168.1.10", "Connected to client 167880896"},
                         Case{"10.0.0.200", "Connected to client 3355443210"}}) {
        EXPECT_EQ(TArticSunProtocol::clientStatus(QHostAddress(QString::fromLatin1(c.address))),
                  QLatin1String(c.status))
            << c.address;
    }
}

}  // namespace
