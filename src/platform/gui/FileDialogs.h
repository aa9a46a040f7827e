#pragma once
// The file dialogs of the system: Qt's own dialogs, so that they speak the program's language
// (German) whatever the desktop's dialogs would. In recording mode (Seams.h) no dialog opens:
// the next queued file name is the answer (empty: the user cancelled) and the request is recorded.
#include <QList>
#include <QString>

class QWidget;

namespace bvt {

class FileDialogs final {
public:
    enum class Kind { Open, Save, Folder };
    struct Request {
        Kind kind;
        QString filter;
        QString defaultSuffix;
        QString proposedName;
        QString startFolder;
    };

    // filter in the form "label|pattern[|label|pattern...]", e.g. "Charakter (*.fcd)|*.fcd";
    // defaultSuffix without the dot ("fcd"), added when the typed name has none.
    // startFolder: the folder the dialog shows first (empty: Qt's choice).
    // Returns the chosen path, or the empty text when the user cancelled.
    static QString openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &startFolder = {});
    // The save dialog does not ask before overwriting a file. proposedName: the file name the
    // dialog offers at first (empty: none).
    static QString saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &proposedName = {}, const QString &startFolder = {});

    // A dialog that chooses an existing folder; empty when the user cancelled.
    static QString chooseFolder(QWidget *parent, const QString &startFolder = {});
    // The same filter in the form of Qt's dialogs ("label (pattern)" entries joined by ";;").
    static QString qtFilter(const QString &filter);

    // Recording mode: the answer of the next dialog, returned as queued (empty or nothing queued: cancel).
    static void queueFileName(const QString &path);
    static const QList<Request> &requests();
    static void clearRecords();
};

} // namespace bvt
