#include "fuzz_input.h"
#include "lab/control_server.h"

// The token check: an Authorization header passes exactly when it is "Bearer "
// and the token. The input is the header, a zero byte, then the token.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const qsizetype split = input.bytes().indexOf('\0');
    const QByteArray header = split < 0 ? input.bytes() : input.bytes().left(split);
    const QByteArray token = split < 0 ? QByteArray("t0ken") : input.bytes().mid(split + 1);
    fuzzCheck(TControlServer::authorized(header, token) == (header == "Bearer " + token));
    fuzzCheck(TControlServer::authorized("Bearer " + token, token));
    return 0;
}
