#include "devices/cozy_baby_packet_parser.h"
#include "fuzz_input.h"
#include "platform/aes_encryption.h"

namespace {

// The first byte picks mode, key length and padding, so every decryption path is reached.
TCozyBabySettings settingsFor(uint8_t selector) {
    static const char* const modes[] = {"atECB", "atCBC", "atOFB", "atCTR"};
    static const char* const lengths[] = {"kl128", "kl192", "kl256"};
    static const char* const keys[] = {"Cozy-Baby-128-k!", "Cozy-Baby-Key-of-192-bit",
                                       "97531864209753186420975318642097"};
    TCozyBabySettings settings;
    settings.aType = QLatin1String(modes[selector % 4]);
    settings.keyLength = QLatin1String(lengths[selector / 4 % 3]);
    settings.key = QLatin1String(keys[selector / 4 % 3]);
    settings.padding = selector / 12 % 2 ? QStringLiteral("PKCS7") : QStringLiteral("NoPadding");
    settings.showNull = selector & 0x20;
    settings.showFCZero = selector & 0x40;
    settings.showOrient = selector & 0x80;
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TCozyBabyPacketParser parser(settingsFor(data[0]));
    const TFuzzInput input(data + 1, size - 1);
    // One connection pass; a decryption error ends it, as it ends the pass.
    try {
        for (const char byte : input.bytes()) parser.feed(static_cast<quint8>(byte));
    } catch (const TAESError&) {
    }
    return 0;
}
