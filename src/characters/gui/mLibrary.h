#pragma once
// The character library window "Charaktere": every character file below the character folder
// with its folders, found by the library's search as the user types, opened by the main window's
// loading rules, and duplicated, renamed, moved, put in the trash or pinned as a favourite from
// its context menu and keys. Changes to the folder by others show at once. One is open at a time;
// it deletes itself when closed.
#include "characters/core/CharacterLibrary.h"
#include "characters/core/ForumText.h"
#include "platform/gui/SkinnedWindow.h"

#include <QString>
#include <QStringList>

#include <optional>

class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QTableView;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace bvt {

class LibraryTable;
class NoMatchesNote;
class PictureControl;

class TLibrary : public SkinnedWindow {
    Q_OBJECT
public:
    // Indexes the character folder ([Settings] CharacterFolder) and shows the window below the main
    // window. Throws FileError when a design picture cannot be loaded.
    explicit TLibrary(QWidget *parent = nullptr);
    ~TLibrary() override;

    // Brings the open window forward, or creates and shows one; an error is shown and gives null.
    static TLibrary *open();

    PictureControl *ImBackground;
    PictureControl *ImClose;
    PictureControl *BtFolder;
    QLabel *LbFolder;
    QLineEdit *EdSearch;
    QLabel *LbShown;
    QTreeWidget *LiFolders;
    QTableView *LiCharacters;
    QLabel *LbSummary;
    QTextEdit *MeSummary;

    const CharacterLibrary &library() const { return m_library; }
    LibraryTable *table() const { return m_table; }
    NoMatchesNote *noMatches() const { return m_noMatches; }

    // Indexes this folder (and remembers it as the character folder).
    void showFolder(const QString &root);
    // Reads the folder again (only changed files are read), keeping the selection.
    void rescan();
    // The entry of the current row, or null.
    const LibraryEntry *currentEntry() const;
    // Selects the row of the file, if it is shown.
    void selectPath(const QString &path);

    // The actions of the context menu, on the current row.
    void OpenCurrent();
    void DuplicateCurrent();
    void RenameCurrent();
    void NewFolder();
    void TrashCurrent();
    void ToggleFavourite();
    // The character as a forum post (with its share code) on the clipboard; as a PNG picture.
    void CopyForumPost(ForumFormat format);
    void SavePicture();
    void BtFolderClick();
    void ImCloseClick();
    // Moves the files into the folder (relative to the library folder; empty: the folder itself).
    void moveFiles(const QStringList &paths, const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createControls();
    void createList();
    void startSequence();
    void applySearch();
    void showSummary();
    void fillFolders();
    void watchFolders();
    void markTouched();
    QString chosenFolder() const;
    // The current character read from its file; a refusal is shown.
    std::optional<CharacterData> currentCharacter() const;
    QString absoluteFolder(const QString &relative) const;
    // Runs a file action and shows its error; selects the path it made.
    void finish(bool ok, const QString &path, const QString &error);

    CharacterLibrary m_library;
    LibraryTable *m_table = nullptr;
    NoMatchesNote *m_noMatches = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_rescanTimer = nullptr;
};

} // namespace bvt
