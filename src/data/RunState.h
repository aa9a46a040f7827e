#pragma once
// The run state of the start-up: installed versions and the flags that start-up sets.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bvt {

struct RunState {
    int32_t FullVersion = 0;
    int32_t ImagVersion = 0;
    QByteArray CustomSkins = "standard";
    bool RawMode = false;
    bool Offline = false;
    bool NeedsUpdate = false;
};

// The one run state of the process (start-up sets it, everything else reads it).
RunState &runState();
void resetRunState();

bool IsOffline();
// 1: FullVersion, 2: ImagVersion, 3: CustomSkins; empty for any other kind.
QByteArray GetVersionText(int kind);

} // namespace bvt
