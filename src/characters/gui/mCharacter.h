#pragma once
// The character editor: the left list offers the catalogue skills the character does not have,
// the right list shows the character's skills; the user moves skills between them, names the
// character, chooses its classes and saves it as a character file. Each side has its own filter
// boxes, status label and detail pane; both sides are built and run by the same code.
#include "browsing/core/SkillFilters.h"
#include "characters/core/CharacterEditorModel.h"
#include "characters/core/CharacterFile.h"
#include "platform/gui/SkinnedWindow.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QTextEdit;

namespace bvt {

class ClassBox;
class FilterBoxes;
class NoMatchesNote;
class PictureControl;
class ProgressWindow;
class SkillDetailPaneView;

class TCharacter : public SkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: counts the editor up, dresses and fills the window. The caller then calls
    // OpenCharacter or NewCharacter at once.
    explicit TCharacter(QWidget *parent = nullptr);
    ~TCharacter() override;

    // A new editor window, deleted when it closes, that loads the file (already in OpenFiles).
    static TCharacter *openFile(const QString &path);
    // A new editor window, deleted when it closes, for a new character.
    static TCharacter *createNew(const QByteArray &name, const QByteArray &class1, const QByteArray &class2);

    // Shows the window and loads the character file; FilePath becomes the path with ".fcd".
    // A file that cannot be read ends the call with FileError after the window has closed itself.
    void OpenCharacter(const QString &path);
    // Shows the window with a new, unsaved character; FilePath stays empty.
    void NewCharacter(const QByteArray &name, const QByteArray &class1, const QByteArray &class2);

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
    NoMatchesNote *noMatchesNote(EditorSide which) const { return m_sides[size_t(which)].noMatches; }
    // The character as it would be saved now.
    CharacterData currentCharacter() const;

    QString FilePath;
    bool Modified = false;

    PictureControl *ImBackground;
    PictureControl *ImClose;
    PictureControl *BtSave;
    PictureControl *BtSaveAs;
    QLineEdit *EdName;
    QComboBox *CbClass1;
    QComboBox *CbClass2;
    PictureControl *ImLeft;
    QTextEdit *MeLeft;
    PictureControl *ImRight;
    QTextEdit *MeRight;
    QLabel *LbStatusLeft;
    QLabel *LbStatusRight;
    QComboBox *CoClassLeft;
    QComboBox *CoAttributeLeft;
    QComboBox *CoTypeLeft;
    QComboBox *CoUnitLeft;
    QComboBox *CoClassRight;
    QComboBox *CoAttributeRight;
    QComboBox *CoTypeRight;
    QComboBox *CoUnitRight;
    PictureControl *BtAdd;
    PictureControl *BtRemove;
    QListView *LiLeft;
    QListView *LiRight;
    // The search boxes above the lists.
    QLineEdit *EdSearchLeft;
    QLineEdit *EdSearchRight;
    PictureControl *BtGoFgrLeft;
    PictureControl *BtGoFgrRight;
    ProgressWindow *JvProgressDialog;

protected:
    // FormCloseQuery, then FormClose.
    void closeEvent(QCloseEvent *event) override;
    // Enter in a list box; user input while the window loads or saves.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Everything one side of the window owns.
    struct Side {
        EditorSide which = EditorSide::Left;
        FilterBoxes *filters = nullptr;
        QListView *list = nullptr;
        QLabel *status = nullptr;
        SkillDetailPaneView *pane = nullptr;
        NoMatchesNote *noMatches = nullptr;
        FilterPassCounter passes;
    };
    struct SideLayout;
    class ProgressRun;
    class InputBlock;
    class Busy;

    void createControls();
    void buildSide(const SideLayout &layout);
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
    void setCharacterTexts(const CharacterData &data);

    // FormCloseQuery: true when the window may close.
    bool closeQuery();
    // FormClose.
    void formClose();
    // Save and save-as; true when the character was written.
    bool saveCharacter();
    bool saveCharacterAs();
    bool nameCheck() const;
    void writeCharacter(const QString &path);
    // Makes the editor's path the one listed in OpenFiles.
    void takeOverOpenFile(const QString &listedPath, const QString &path);

    CharacterEditorModel m_model;
    std::array<Side, 2> m_sides;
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
};

} // namespace bvt
