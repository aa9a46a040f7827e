/*
 * Holds the process-wide recording switch and clears the records of all three seams together.
 */
#include "platform/gui/Seams.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"

namespace bvt::seams {

namespace {
bool g_recording = false;
}

void setRecording(bool on) { g_recording = on; }

bool recording() { return g_recording; }

void clearRecords()
{
    Dialogs::clearRecords();
    FileDialogs::clearRecords();
    Desktop::clearRecords();
}

// The old mode is saved first so that nested scopes restore it; records are cleared on entry and
// on exit, so no test sees another test's records.
RecordingScope::RecordingScope() : m_previous(g_recording)
{
    g_recording = true;
    clearRecords();
}

RecordingScope::~RecordingScope()
{
    clearRecords();
    g_recording = m_previous;
}

} // namespace bvt::seams
