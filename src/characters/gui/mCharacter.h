#pragma once
// The character editor: the left list offers the catalogue skills the character does not have,
// the right list shows the character's skills; the user moves skills between them, names the
// character, chooses its classes and saves it as a character file. Each side has its own filter
// boxes, status label and detail pane; both sides are built and run by the same code.
#include "browsing/core/SkillFilters.h"
#include "characters/core/CharacterEditorModel.h"
#include "characters/core/CharacterFile.h"
#include "characters/core/CharacterJournal.h"
#include "platform/gui/SkinnedWindow.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCloseEvent;
class QContextMenuEvent;
class QMenu;
class QTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QTextEdit;

class QCheckBox;

namespace bvt {

class ClassBox;
class FilterBoxes;
class FilterSide;
class NoMatchesNote;
class PictureControl;
class ProgressWindow;
class SkillDetailPaneView;

// The editor's flag for unsaved changes: read and set like a truth value; the title area follows
// it, and the journal hears of every change (each setting to true).
class ModifiedFlag final {
public:
    ModifiedFlag &operator=(bool value)
    {
        if (value != m_value) {
            m_value = value;
            if (m_changed)
                m_changed();
        }
        if (value && m_touched)
            m_touched();
        return *this;
    }
    operator bool() const { return m_value; }
    void onChange(std::function<void()> changed) { m_changed = std::move(changed); }
    void onTouch(std::function<void()> touched) { m_touched = std::move(touched); }

private:
    bool m_value = false;
    std::function<void()> m_changed;
    std::function<void()> m_touched;
};

class TCharacter final : public SkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: counts the editor up, dresses and fills the window. The caller then calls
    // OpenCharacter or NewCharacter at once.
    explicit TCharacter(QWidget *parent = nullptr);
    ~TCharacter() override;

    // A new editor window, deleted when it closes, that loads the file (already in OpenFiles).
    static TCharacter *openFile(const QString &path);
    // The open editor whose file is the file at path (the same file by its identity); null when none is.
    static TCharacter *editorFor(const QString &path);
    // A new editor window, deleted when it closes, for a new character.
    static TCharacter *createNew(const QByteArray &name, const QByteArray &class1, const QByteArray &class2);
    // A new editor window, deleted when it closes, for the character of a share code: unsaved, so
    // the first save asks for a file as for a new character.
    static TCharacter *createFromCode(const CharacterData &character);
    // A new editor window, deleted when it closes, for an entry of the journal of unsaved editors
    // (the start after a crash): the entry's character, unsaved, on the entry's file.
    static TCharacter *restoreFromJournal(const JournalEntry &entry);

    // Shows the window and loads the character file; FilePath becomes the path with ".fcd".
    // A file that cannot be read ends the call with FileError after the window has closed itself.
    void OpenCharacter(const QString &path);
    // Shows the window with a new, unsaved character; FilePath stays empty.
    void NewCharacter(const QByteArray &name, const QByteArray &class1, const QByteArray &class2);
    // Shows the window with a character from a share code: names, classes, filters and skills as
    // the code holds them, FilePath empty and the character marked as unsaved.
    void OpenFromCode(const CharacterData &character);
    // Shows the window with the character of a journal entry, unsaved, on the entry's file (listed
    // in OpenFiles unless another editor has it; then it is saved like a new character). The entry
    // stays the editor's own: it goes only when the editor is saved or closed. When the file was
    // changed since, the first save asks before replacing it.
    void OpenFromJournal(const JournalEntry &entry);

    // The editor's entry in the journal of unsaved editors, written shortly after every change
    // while the editor holds unsaved work (a character never saved counts), removed once it is
    // saved or closed. updateJournal does now what the change would do shortly.
    QString journalId() const { return m_journalId; }
    bool journaled() const;
    void updateJournal();

    // Undo and redo of skill moves, back to the last save (Ctrl+Z, Ctrl+Y).
    void Undo();
    void Redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    // The character as a share code (Ctrl+Shift+C), and as readable text for forums, on the clipboard.
    void CopyShareCode();
    void CopyShareLink();
    void CopyForumText();
    // The window's context menu: saving, undo and redo, copying the character.
    QMenu *createContextMenu();
    // The text of the title area: the file name (or "Neuer Charakter") and " *" while unsaved.
    QString titleText() const;

    // One filter pass of a side; refill: FillAttributeFilter on its attribute box first.
    void FilterLeft(bool refill);
    void FilterRight(bool refill);
    // Moves the selected rows of the left list into the character, of the right list out of it.
    void MoveRight();
    void MoveLeft();

    // Save onto FilePath (save-as while it is empty); save-as onto a path from the save dialog.
    // Messages for a missing name and a file open in another editor; FileError when the file
    // cannot be written (FilePath, OpenFiles and Modified then stay as they were).
    void BtSaveClick();
    void BtSaveAsClick();
    void ImCloseClick();

    // The character's skills, sorted; the right list shows those that pass the right filters.
    const QList<QByteArray> &CharacterSkills() const { return m_model.characterSkills(); }
    int LeftSkillNumber() const;
    int RightSkillNumber() const;
    const CharacterEditorModel &model() const { return m_model; }
    FilterBoxes *filterBoxes(EditorSide which) const { return m_sides[size_t(which)].filters; }
    NoMatchesNote *noMatchesNote(EditorSide which) const;
    // The character as it would be saved now.
    CharacterData currentCharacter() const;

    // Marks these skills wherever the right list shows them (names compared without regard to
    // letter case), for skills a new catalogue changed or removed; a successful save clears the marks.
    void markChangedSkills(const QList<QByteArray> &names);
    const QList<QByteArray> &markedSkills() const { return m_marked; }
    bool isMarked(QByteArrayView name) const;
    // A skill of neither of the character's classes (and not classless): marked in the right list.
    bool isOutsideClasses(QByteArrayView name) const;
    // "Nur eigene Klassen": the left list offers only the skills of the two classes and the
    // classless ones (off at first).
    void setOwnClassesOnly(bool on);

    QString FilePath;
    ModifiedFlag Modified;

    PictureControl *ImBackground = nullptr;
    PictureControl *ImClose = nullptr;
    PictureControl *BtSave = nullptr;
    PictureControl *BtSaveAs = nullptr;
    QLineEdit *EdName = nullptr;
    QComboBox *CbClass1;
    QComboBox *CbClass2;
    PictureControl *ImLeft = nullptr;
    QTextEdit *MeLeft = nullptr;
    PictureControl *ImRight = nullptr;
    QTextEdit *MeRight = nullptr;
    QLabel *LbStatusLeft = nullptr;
    QLabel *LbStatusRight = nullptr;
    QComboBox *CoClassLeft = nullptr;
    QComboBox *CoAttributeLeft = nullptr;
    QComboBox *CoTypeLeft = nullptr;
    QComboBox *CoUnitLeft = nullptr;
    QComboBox *CoClassRight = nullptr;
    QComboBox *CoAttributeRight = nullptr;
    QComboBox *CoTypeRight = nullptr;
    QComboBox *CoUnitRight = nullptr;
    PictureControl *BtAdd = nullptr;
    PictureControl *BtRemove = nullptr;
    QListView *LiLeft = nullptr;
    QListView *LiRight = nullptr;
    // The search boxes above the lists.
    QLineEdit *EdSearchLeft = nullptr;
    QLineEdit *EdSearchRight = nullptr;
    QCheckBox *ChOwnClasses = nullptr;
    PictureControl *BtGoFgrLeft = nullptr;
    PictureControl *BtGoFgrRight = nullptr;
    ProgressWindow *JvProgressDialog = nullptr;
    // The title area's file name and unsaved mark, beside the design's caption.
    QLabel *LbTitle = nullptr;

protected:
    // FormCloseQuery, then FormClose.
    void closeEvent(QCloseEvent *event) override;
    // Enter in a list box; user input while the window loads or saves.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A class box changed: the marks of the right list and, with "Nur eigene Klassen", the left list follow.
    void classesChanged();
    // Everything one side of the window owns.
    struct Side {
        EditorSide which = EditorSide::Left;
        FilterSide *side = nullptr;
        FilterBoxes *filters = nullptr;
        QListView *list = nullptr;
        QLabel *status = nullptr;
    };
    struct SideLayout;
    class ProgressRun;
    class InputBlock;
    class Busy;

    void createControls();
    void createActions();
    void buildSide(const SideLayout &layout);
    void nameControls();
    void orderTabs();
    void FormCreate();
    void dressWindow();
    void placeAndShow();
    void refillFreshAttributeBoxes();
    Side &side(EditorSide which) { return m_sides[size_t(which)]; }

    // A pass that the search box starts (quiet) shows the progress window only when it runs long and
    // leaves Modified alone: the search text is not stored.
    void filterSide(EditorSide which, bool refill, bool quiet = false);
    void moveFrom(EditorSide which);
    void showSelectedSkill(EditorSide which);
    void updateStatusLabels();
    void showNoMatches();
    void updateTitle();
    // A short confirmation in the title area (what was copied), for a few seconds.
    void showNote(const QString &note);
    void restoreSkills(const std::optional<EditorSkills> &state);
    // The side whose list or boxes hold the focus (left when neither does).
    EditorSide focusedSide() const;
    void setCharacterTexts(const CharacterData &data);

    // FormCloseQuery: true when the window may close.
    bool closeQuery();
    // FormClose.
    void formClose();
    // Save and save-as; true when the character was written.
    bool saveCharacter();
    bool saveCharacterAs();
    // Save-as onto an existing file that is not the editor's own asks first; true to write.
    bool mayReplace(const QString &path) const;
    // The question the editor owes before replacing its own file (incomplete or changed meanwhile).
    bool cautionAnswered();
    // After a successful write onto path.
    void savedTo(const QString &path);
    // Shows a character that is not read from its file (share code, journal) as unsaved.
    void showCharacter(const CharacterData &character);
    // Names, classes, filters and skills of a character into the window, inside a load's progress.
    void loadCharacter(const CharacterData &character, ProgressRun &progress);
    bool nameCheck() const;
    void writeCharacter(const QString &path);
    // Makes the editor's path the one listed in OpenFiles.
    void takeOverOpenFile(const QString &listedPath, const QString &path);

    CharacterEditorModel m_model;
    MoveHistory m_history;
    std::array<Side, 2> m_sides;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_copyCode = nullptr;
    QAction *m_copyLink = nullptr;
    QAction *m_copyText = nullptr;
    QTimer *m_noteTimer = nullptr;
    QString m_note;
    QList<QByteArray> m_marked;
    QSet<QByteArray> m_markedKeys;
    ClassBox *m_class1 = nullptr;
    ClassBox *m_class2 = nullptr;
    int m_progressDepth = 0;
    int m_inputBlocks = 0;
    // Steps on the call stack that service pending events (Busy).
    int m_busy = 0;
    // openFile and createNew windows delete themselves when closed, once no step runs any more.
    bool m_deleteWhenClosed = false;
    bool m_deletePending = false;
    // Programmatic changes of the list boxes' selections do not show skills.
    int m_quietSelection = 0;
    bool m_closed = false;
    QString m_journalId;
    QTimer *m_journalTimer = nullptr;
    // The editor's file as it last read or wrote it.
    FileStamp m_fileStamp;
    // Asked before the next save onto FilePath; empty when nothing is owed.
    QString m_saveCaution;
};

} // namespace bvt
