/*
 * Opens Qt's own file dialog rather than the desktop's, for opening, saving or choosing a folder,
 * all through runDialog. In recording mode runDialog appends the request with every argument and
 * returns the next queued name, or the empty text when the queue is empty. qtFilter turns the
 * program's "label|pattern" filter into Qt's form. The request list and the name queue are
 * function-local statics; clearRecords empties them.
 */
#include "platform/gui/FileDialogs.h"

#include "platform/gui/Seams.h"

#include <QFileDialog>
#include <QStringList>
#include <deque>

namespace bvt {

namespace {

QList<FileDialogs::Request> &recordedRequests()
{
    static QList<FileDialogs::Request> requests;
    return requests;
}

std::deque<QString> &queuedNames()
{
    static std::deque<QString> names;
    return names;
}

QString runDialog(QWidget *parent, FileDialogs::Kind kind, const QString &filter, const QString &defaultSuffix,
                  const QString &proposedName, const QString &startFolder)
{
    if (seams::recording()) {
        // Every argument is recorded, even those the kind ignores; a folder request has an empty
        // filter and suffix.
        recordedRequests().append({kind, filter, defaultSuffix, proposedName, startFolder});
        if (queuedNames().empty())
            return {};
        const QString name = queuedNames().front();
        queuedNames().pop_front();
        return name;
    }
    const QString title = kind == FileDialogs::Kind::Open     ? QStringLiteral("Öffnen")
                          : kind == FileDialogs::Kind::Folder ? QStringLiteral("Ordner wählen")
                                                              : QStringLiteral("Speichern unter");
    QFileDialog dialog(parent, title);
    // A desktop's own dialog would speak the desktop's language, not the program's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Empty start folder: the dialog keeps Qt's own starting folder.
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    // A folder request's filter is empty, and so is its Qt form.
    dialog.setNameFilter(FileDialogs::qtFilter(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (kind == FileDialogs::Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        // Files are hidden, so only a folder can be picked.
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else if (kind == FileDialogs::Kind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!proposedName.isEmpty())
            dialog.selectFile(proposedName);
    }
    // Cancel or no selection gives the empty text; otherwise the first selected path, to which Qt
    // adds defaultSuffix when the typed name has no suffix.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString FileDialogs::openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                              const QString &startFolder)
{
    return runDialog(parent, Kind::Open, filter, defaultSuffix, {}, startFolder);
}

QString FileDialogs::saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                              const QString &proposedName, const QString &startFolder)
{
    return runDialog(parent, Kind::Save, filter, defaultSuffix, proposedName, startFolder);
}

QString FileDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    return runDialog(parent, Kind::Folder, {}, {}, {}, startFolder);
}

QString FileDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken as label and pattern pairs; a trailing label without a pattern is dropped,
    // and an empty filter gives no entries. E.g. "Bilder|*.png;*.jpg" gives "Bilder (*.png
    // *.jpg)". "Charakter (*.fcd)|*.fcd" already ends with "(*.fcd)" and is kept as it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &label = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the last bracket of the entry; a label may already show them.
        if (label.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            entries << label;
        else
            entries << label + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // ";;" separates Qt's filter entries.
    return entries.join(QStringLiteral(";;"));
}

void FileDialogs::queueFileName(const QString &path) { queuedNames().push_back(path); }

const QList<FileDialogs::Request> &FileDialogs::requests() { return recordedRequests(); }

void FileDialogs::clearRecords()
{
    recordedRequests().clear();
    queuedNames().clear();
}

} // namespace bvt
