#pragma once
// The switch of every seam that would block or leave the process in a headless test:
// message boxes, file dialogs, web pages, program starts and the end of the program.
// The program always runs with recording off; tests turn it on and read the records
// through Dialogs, FileDialogs and Desktop.

namespace bvt::seams {

// On: nothing is shown, opened or started; every request is recorded instead.
void setRecording(bool on);
bool recording();
// Forgets every record and every queued answer and file name.
void clearRecords();

// Turns recording on and clears the records for one test; restores the previous mode at the end.
class RecordingScope final {
public:
    RecordingScope();
    ~RecordingScope();
    RecordingScope(const RecordingScope &) = delete;
    RecordingScope &operator=(const RecordingScope &) = delete;

private:
    bool m_previous;
};

} // namespace bvt::seams
