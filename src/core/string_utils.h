#pragma once

#include <QString>

// Text helpers shared by the panels and the traffic log.
class TStringUtils {
public:
    // The ASCII control characters, by name.
    static constexpr char NUL = 0x00, SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
                          BEL = 0x07, BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D,
                          SO = 0x0E, SI = 0x0F, DLE = 0x10, DC1 = 0x11, DC2 = 0x12, DC3 = 0x13, DC4 = 0x14,
                          NAK = 0x15, SYN = 0x16, ETB = 0x17, CAN = 0x18, EM = 0x19, SUB = 0x1A, ESC = 0x1B,
                          FS = 0x1C, GS = 0x1D, RS = 0x1E, US = 0x1F, SP = 0x20;

    // Every character 0 to 31 replaced by its bracketed name ("[CR]"); nothing else changes.
    static QString printable(const QString& aString);
    // The same, appended to aOut in place: a message of megabytes is named without another copy.
    static void appendPrintable(QString& aOut, const QString& aString);

    // The text before the first aChar, cut off mainString together with the delimiter.
    // Without a delimiter: empty, and mainString stays as it is.
    static QString readString(QString& mainString, QChar aChar);

    // Leading and trailing blanks and control characters removed.
    static QString trim(const QString& aString);

    // Text kept for display holds this much of a longer message, and its length.
    static constexpr qsizetype kShownLimit = 64 * 1024;
    // What follows a cut text: " … (N characters in all)".
    static QString cutNote(qsizetype aWholeLength);

    // Lower-cases the letters A to Z only, as the original's path and argument tests do.
    static QString lowerAscii(const QString& aString);
};
