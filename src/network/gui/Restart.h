#pragma once
// The program's restart through update.exe, which starts it again once it has ended.

namespace bvt {

// Starts update.exe of the program folder; the caller then ends the program. When update.exe cannot
// be started, an error box says so: the user then starts the program again himself.
void startUpdater();

} // namespace bvt
