/*
 * Holds the process's single run state in a function-local static, made on the first call and
 * reset by assigning a fresh default.
 */
#include "data/RunState.h"

namespace bvt {

RunState &runState()
{
    static RunState state;
    return state;
}

void resetRunState() { runState() = RunState{}; }

bool IsOffline() { return runState().Offline; }

QByteArray GetVersionText(int kind)
{
    switch (kind) {
    case 1:
        // Versions come out as decimal text.
        return QByteArray::number(runState().FullVersion);
    case 2:
        return QByteArray::number(runState().ImagVersion);
    case 3:
        return runState().CustomSkins;
    default:
        return {};
    }
}

} // namespace bvt
