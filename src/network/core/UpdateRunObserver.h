#pragma once
// What an update run reports while it walks its lists, and what it asks of its owner.
#include <QString>

namespace bvt {

class UpdateProgress;

class UpdateRunObserver {
public:
    virtual ~UpdateRunObserver() = default;
    // A phase begins; textKey names its language text ("LoadingImageList", "LoadingDesignList").
    virtual void phaseStarted(const char *textKey) = 0;
    // The file at hand, relative to the program folder (or the program file's name).
    virtual void fileStarted(const QString &relative) = 0;
    // Steps were done; the owner shows them and may service pending events.
    virtual void stepsDone(const UpdateProgress &progress) = 0;
};

} // namespace bvt
