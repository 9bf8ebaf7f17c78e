#include "fuzz_input.h"
#include "lab/control_server.h"

// The body of POST /actions: read into at most the allowed number of one-line
// actions, or refused with a reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    QStringList actions;
    const QString problem = TControlServer::readActions(input.bytes(), actions);
    if (!problem.isEmpty()) return 0;
    fuzzCheck(actions.size() <= TControlServer::kMaxActions);
    const QByteArray bare = input.bytes().trimmed();
    if (bare.startsWith('[') || bare.startsWith('{')) return 0;
    for (const QString& action : actions)
        fuzzCheck(!action.contains(u'\n') && !action.trimmed().isEmpty() &&
                  !action.trimmed().startsWith(u'#'));
    return 0;
}
