/*
 * Implements the character editor window: two filtered skill lists, the character's name and
 * classes, saving, sharing and the crash journal. The controls of both sides are built from one
 * table of side layouts. Each side's FilterSide triggers model passes through filterSide, while
 * moves, undo and redo change the model's skill state. The Modified flag updates the title and the
 * journal. Loading, creating and saving run inside Busy, InputBlock and ProgressRun guards, which
 * hold back user input, nest progress texts and postpone deleting a window that closed while
 * events were serviced.
 */
#include "characters/gui/mCharacter.h"

#include "platform/gui/EventPacer.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/FilterSide.h"
#include "browsing/gui/NoMatchesNote.h"
#include "browsing/gui/SkillDetailPaneView.h"
#include "characters/core/CharacterChecks.h"
#include "characters/core/CharacterFolder.h"
#include "characters/core/ForumText.h"
#include "characters/core/ShareCode.h"
#include "characters/core/ShareLink.h"
#include "characters/gui/CharacterPicture.h"
#include "characters/gui/CharacterControls.h"
#include "characters/gui/CharacterFileDialogs.h"
#include "app/core/RecentFiles.h"
#include "app/core/WindowTracking.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ContextMenus.h"
#include "platform/core/FileName.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "app/gui/ProgramWindows.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>

#include <exception>

namespace bvt {

namespace {

// A character window opened by path goes through openFile, which creates a self-deleting editor.
const WindowFactoryRegistration characterWindows(ProgramWindow::Character,
                                                 [](const QString &path) { TCharacter::openFile(path); });
// A code that readShareCode cannot turn into a character opens no window and reports nothing here.
const WindowFactoryRegistration codeWindows(ProgramWindow::CharacterFromCode, [](const QString &code) {
    if (const std::optional<CharacterData> character = readShareCode(code).character)
        TCharacter::createFromCode(*character);
});

const QString kSaveQuestion = QStringLiteral("Charakter vor dem Beenden speichern?");
const QString kSaveQuestionCaption = QStringLiteral("Sicherheitsabfrage");
const QString kReplaceCaption = QStringLiteral("Datei ersetzen");
// A change reaches the journal within this time (and the next change of a burst with the next write).
constexpr int kJournalDelayMs = 1000;
const QString kPictureHint = QString::fromUtf8("Klicken für mehr Informationen");

constexpr int kWindowFontPixels = 13;
constexpr int kControlFontPixels = 11;
constexpr int kListRowHeight = 13;
// A pass that the search starts shows the progress window only when it runs longer than this.
constexpr int kQuietPassMs = 300;
// How long a confirmation stays in the title area.
constexpr int kNoteMs = 3000;
const QString kNewCharacterTitle = QStringLiteral("Neuer Charakter");
const QString kUnsavedMark = QStringLiteral(" *");

// Counts this editor in or out of the window tracking, when tracking exists.
void tellMain(bool opened)
{
    if (windowTracking())
        windowTracking()->CountEditor(opened);
}

void showLanguageMessage(QByteArrayView key) { Dialogs::message(fromAnsi(GetText(key))); }

// The events that InputBlock swallows: keys, mouse buttons, the wheel and context menus. Paint and
// timer events still pass.
bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The rows of a list box; rows whose skill the window has marked stand out.
class MarkedRows final : public FixedRowHeight {
public:
    MarkedRows(int height, const TCharacter *editor, QObject *parent) : FixedRowHeight(height, parent), m_editor(editor)
    {}

protected:
    // Skills outside the character's classes are shown in blue italics. A marked skill is then
    // drawn bold on orange, and its colour overrides that blue while the italics stay.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        FixedRowHeight::initStyleOption(option, index);
        // The display text is converted back to the stored encoding, because the editor's checks
        // take stored names.
        const QByteArray name = toAnsi(index.data().toString());
        if (m_editor->isOutsideClasses(name)) {
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, QColor(0, 70, 160));
        }
        if (!m_editor->isMarked(name))
            return;
        option->backgroundBrush = QColor(255, 214, 150);
        option->palette.setColor(QPalette::Text, QColor(120, 40, 0));
        option->font.setBold(true);
    }

private:
    // Not owned: the editor owns the list, and the list owns this delegate.
    const TCharacter *m_editor;
};

const QString kMarkedHint = QString::fromUtf8("Im neuen Fertigkeitenverzeichnis geändert oder entfernt");

// Both the main Return key and the keypad Enter key count.
bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Where one side's controls sit and which of the window's named controls they are.
struct TCharacter::SideLayout {
    EditorSide which;
    // Appended to the object names, so the left class box becomes "CoClassLeft".
    const char *suffix;
    // Left edge of the class and type boxes; the attribute and chapter boxes sit 136 pixels further.
    int boxesLeft;
    QRect search;
    QRect list;
    QRect status;
    QRect picture;
    QRect description;
    DetailPane pane;
    // Pointers to the window's members, filled through the layout so one buildSide serves both
    // sides.
    QComboBox *TCharacter::*classBox;
    QComboBox *TCharacter::*typeBox;
    QComboBox *TCharacter::*attributeBox;
    QComboBox *TCharacter::*chapterBox;
    QListView *TCharacter::*listBox;
    QLineEdit *TCharacter::*searchBox;
    QLabel *TCharacter::*statusLabel;
    PictureControl *TCharacter::*pictureControl;
    QTextEdit *TCharacter::*descriptionBox;
};

// The window's progress window for one long step. Steps may nest (a filter pass inside loading,
// a save while a pass runs): an inner step puts the outer one's text back when it ends. A quiet
// step (the search as the user types) shows the window only once it has run for a while, and
// services pending events at a pace that keeps typing smooth.
class TCharacter::ProgressRun {
public:
    enum class Mode { Shown, Quiet };

    // The timer starts at once, so a quiet run measures its delay from its creation.
    ProgressRun(TCharacter *editor, QByteArrayView key, Mode mode = Mode::Shown)
        : m_editor(editor), m_window(editor->JvProgressDialog), m_key(key.toByteArray()), m_quiet(mode == Mode::Quiet)
    {
        m_running.start();
        if (!m_quiet)
            showWindow();
    }
    ~ProgressRun()
    {
        // Only a run that showed the window has anything to undo; a quiet run that never appeared
        // leaves the window alone.
        if (!m_shown)
            return;
        // An inner run puts back the outer run's text and position and leaves the window visible.
        if (--m_editor->m_progressDepth > 0) {
            m_window->setText(m_outerText);
            m_window->setPosition(m_outerPosition);
            return;
        }
        // The outermost run completes the bar, hides the window and gives the focus back to the
        // editor.
        m_window->setPosition(100);
        m_window->hide();
        m_editor->raise();
        m_editor->activateWindow();
        // Events are serviced only during normal unwinding, not while an exception is in flight.
        if (std::uncaught_exceptions() == 0)
            processPendingEvents();
    }
    ProgressRun(const ProgressRun &) = delete;
    ProgressRun &operator=(const ProgressRun &) = delete;

    void setPosition(int percent)
    {
        // A quiet run appears at its first update after 300 ms; a run that finishes sooner never
        // shows the window.
        if (!m_shown && m_running.elapsed() >= kQuietPassMs)
            showWindow();
        if (m_shown)
            m_window->setPosition(percent);
    }
    // Sets the position and keeps the windows alive.
    void step(int percent)
    {
        setPosition(percent);
        // A quiet run services events at the pacer's rhythm; a shown run services them on every
        // step.
        if (m_quiet)
            m_events.serviceIfDue();
        else
            processPendingEvents();
    }

private:
    void showWindow()
    {
        m_shown = true;
        // The outer run's text and position are saved before being overwritten, so the destructor
        // can restore them.
        m_outerText = m_window->text();
        m_outerPosition = m_window->position();
        // The depth counts only runs that showed the window, matching the decrement in the
        // destructor.
        ++m_editor->m_progressDepth;
        m_window->setPosition(0);
        m_window->setText(fromAnsi(GetText(m_key)));
        m_window->setCaption(fromAnsi(GetText("PleaseWait")));
        m_window->show();
    }

    TCharacter *m_editor;
    ProgressWindow *m_window;
    QByteArray m_key;
    bool m_quiet;
    bool m_shown = false;
    QString m_outerText;
    int m_outerPosition = 0;
    QElapsedTimer m_running;
    EventPacer m_events;
};

// Keeps the user's input away from the window while it loads, creates or saves a character, so
// those steps always see one state of the character from start to end.
class TCharacter::InputBlock {
public:
    explicit InputBlock(TCharacter *editor) : m_editor(editor)
    {
        // A counter lets blocks nest: the first block installs the application-wide filter and the
        // last one removes it.
        if (m_editor->m_inputBlocks++ == 0)
            qApp->installEventFilter(m_editor);
    }
    ~InputBlock()
    {
        if (--m_editor->m_inputBlocks == 0)
            qApp->removeEventFilter(m_editor);
    }
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

private:
    TCharacter *m_editor;
};

// Marks a step that services pending events: a window closed meanwhile is deleted only once the
// outermost such step has ended.
class TCharacter::Busy {
public:
    explicit Busy(TCharacter *editor) : m_editor(editor) { ++m_editor->m_busy; }
    ~Busy()
    {
        // A close during the step only set m_deletePending; the last Busy to end carries out the
        // deletion.
        if (--m_editor->m_busy == 0 && m_editor->m_deletePending)
            m_editor->deleteLater();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    TCharacter *m_editor;
};

TCharacter::TCharacter(QWidget *parent)
    : SkinnedWindow(uniqueWindowName(QStringLiteral("Character")), QStringLiteral("Brevant - Charakter Editor"),
                    QSize(577, 649), WindowMagnet::Glue::Off, parent)
{
    // The controls must exist before FormCreate fills them and counts the editor.
    createControls();
    FormCreate();
}

TCharacter::~TCharacter()
{
    // A window discarded without closing (the program ends) still leaves the main window's records.
    if (!m_closed)
        formClose();
}

// Each factory creates a window that deletes itself once closed, so the returned pointer must not
// be kept past that point.
TCharacter *TCharacter::openFile(const QString &path)
{
    auto *editor = new TCharacter();
    editor->m_deleteWhenClosed = true;
    editor->OpenCharacter(path);
    return editor;
}

TCharacter *TCharacter::createNew(const QByteArray &name, const QByteArray &class1, const QByteArray &class2)
{
    auto *editor = new TCharacter();
    editor->m_deleteWhenClosed = true;
    editor->NewCharacter(name, class1, class2);
    return editor;
}

TCharacter *TCharacter::createFromCode(const CharacterData &character)
{
    auto *editor = new TCharacter();
    editor->m_deleteWhenClosed = true;
    editor->OpenFromCode(character);
    return editor;
}

TCharacter *TCharacter::restoreFromJournal(const JournalEntry &entry)
{
    auto *editor = new TCharacter();
    editor->m_deleteWhenClosed = true;
    editor->OpenFromJournal(entry);
    return editor;
}

void TCharacter::createControls()
{
    setFont(characterWindowFont(kWindowFontPixels));
    const QFont controlFont = characterWindowFont(kControlFontPixels);

    ImBackground = background();
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(544, 8, 22, 22));
    BtSave = addPicture(QStringLiteral("BtSave"), QRect(8, 56, 137, 53));
    BtSave->setHint(QStringLiteral("Speichern"));
    BtSaveAs = addPicture(QStringLiteral("BtSaveAs"), QRect(152, 56, 137, 53));
    BtSaveAs->setHint(QStringLiteral("Speichern unter ..."));
    EdName = addTextBox(this, QStringLiteral("EdName"), QRect(296, 56, 273, 21));
    CbClass1 = addDropDownBox(this, QStringLiteral("CbClass1"), QRect(296, 88, 137, 21));
    CbClass2 = addDropDownBox(this, QStringLiteral("CbClass2"), QRect(440, 88, 129, 21));
    // Only these three top controls take the smaller control font; the side controls get it in
    // buildSide.
    for (QWidget *control : std::initializer_list<QWidget *>{EdName, CbClass1, CbClass2})
        control->setFont(controlFont);
    // The class boxes wrap the combo boxes just created, and are parented to the window.
    m_class1 = new ClassBox(CbClass1, kClass1PlaceholderKey, this);
    m_class2 = new ClassBox(CbClass2, kClass2PlaceholderKey, this);

    // The buttons of the skill-database export are never shown; the lengthened lists cover their place.
    BtGoFgrLeft = addPicture(QStringLiteral("BtGoFgrLeft"), QRect(8, 614, 257, 25));
    BtGoFgrRight = addPicture(QStringLiteral("BtGoFgrRight"), QRect(312, 614, 257, 25));

    // Static, because the table holds only geometry and member pointers, which are the same for
    // every window.
    static const SideLayout layouts[] = {
        {EditorSide::Left, "Left", 8, QRect(8, 296, 120, 21), QRect(8, 320, 257, 319), QRect(208, 218, 57, 12),
         QRect(9, 121, 65, 65), QRect(80, 120, 209, 66), DetailPane::Left, &TCharacter::CoClassLeft,
         &TCharacter::CoTypeLeft, &TCharacter::CoAttributeLeft, &TCharacter::CoUnitLeft, &TCharacter::LiLeft,
         &TCharacter::EdSearchLeft, &TCharacter::LbStatusLeft, &TCharacter::ImLeft, &TCharacter::MeLeft},
        {EditorSide::Right, "Right", 312, QRect(312, 296, 257, 21), QRect(312, 320, 257, 319), QRect(512, 218, 57, 12),
         QRect(297, 121, 65, 65), QRect(368, 120, 201, 66), DetailPane::Right, &TCharacter::CoClassRight,
         &TCharacter::CoTypeRight, &TCharacter::CoAttributeRight, &TCharacter::CoUnitRight, &TCharacter::LiRight,
         &TCharacter::EdSearchRight, &TCharacter::LbStatusRight, &TCharacter::ImRight, &TCharacter::MeRight},
    };
    for (const SideLayout &layout : layouts)
        buildSide(layout);

    BtAdd = addPicture(QStringLiteral("BtAdd"), QRect(272, 232, 33, 201));
    BtAdd->setHint(QStringLiteral("Nach rechts verschieben"));
    BtRemove = addPicture(QStringLiteral("BtRemove"), QRect(272, 438, 33, 201));
    BtRemove->setHint(QStringLiteral("Nach links verschieben"));
    // One progress window per editor, shared by every ProgressRun of that editor.
    JvProgressDialog = new ProgressWindow(this);

    for (PictureControl *button : {ImClose, BtAdd, BtRemove, BtSaveAs, BtSave, BtGoFgrRight, BtGoFgrLeft})
        wireHover(this, button);
    connect(ImClose, &PictureControl::clicked, this, &TCharacter::ImCloseClick);
    connect(BtSave, &PictureControl::clicked, this, &TCharacter::BtSaveClick);
    connect(BtSaveAs, &PictureControl::clicked, this, &TCharacter::BtSaveAsClick);
    connect(BtAdd, &PictureControl::clicked, this, &TCharacter::MoveRight);
    connect(BtRemove, &PictureControl::clicked, this, &TCharacter::MoveLeft);
    // Any text change, including one made by the program, marks the character modified; the
    // loaders reset Modified afterwards.
    connect(EdName, &QLineEdit::textChanged, this, [this] { Modified = true; });
    for (ClassBox *box : {m_class1, m_class2})
        connect(box, &ClassBox::userChanged, this, [this] {
            Modified = true;
            classesChanged();
        });
    ChOwnClasses = addControl<QCheckBox>(this, QStringLiteral("ChOwnClasses"), QRect(132, 296, 133, 21));
    ChOwnClasses->setText(QStringLiteral("Nur eigene Klassen"));
    // On the design's background, in its text colour like the labels.
    QPalette switchColours = ChOwnClasses->palette();
    switchColours.setColor(QPalette::WindowText, styleColor(GetStyleColor(false)));
    ChOwnClasses->setPalette(switchColours);
    ChOwnClasses->setToolTip(QString::fromUtf8("Links nur die Fertigkeiten der beiden Klassen und die klassenlosen"));
    ChOwnClasses->setFont(characterWindowFont(kControlFontPixels));
    connect(ChOwnClasses, &QCheckBox::toggled, this,
            [this](bool on) { runGuarded([this, on] { setOwnClassesOnly(on); }); });

    LbTitle = addControl<QLabel>(this, QStringLiteral("LbTitle"), QRect(322, 12, 214, 22));
    LbTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    // The empty note puts the file title back once the note's time has run out.
    connect(m_noteTimer, &QTimer::timeout, this, [this] { showNote({}); });
    // A fresh id; OpenFromJournal replaces it with the entry's own id.
    m_journalId = newJournalId();
    m_journalTimer = new QTimer(this);
    m_journalTimer->setSingleShot(true);
    m_journalTimer->setInterval(kJournalDelayMs);
    connect(m_journalTimer, &QTimer::timeout, this, &TCharacter::updateJournal);
    Modified.onChange([this] {
        updateTitle();
        // Saved (or freshly loaded): the entry goes at once.
        if (!Modified)
            updateJournal();
    });
    Modified.onTouch([this] {
        // The timer is started only when idle, so during a stream of changes the entry is written
        // one second after the first change, not after the last.
        if (!m_journalTimer->isActive())
            m_journalTimer->start();
    });
    createActions();
    nameControls();
    orderTabs();
}

void TCharacter::nameControls()
{
    // Makes the picture controls work as buttons with accessible names; their shortcuts match the
    // actions created in createActions.
    BtSave->makeButton(QStringLiteral("Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    BtSaveAs->makeButton(QStringLiteral("Speichern unter ..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    BtAdd->makeButton(QStringLiteral("Nach rechts verschieben"));
    BtRemove->makeButton(QStringLiteral("Nach links verschieben"));
    ImLeft->makeButton(QString::fromUtf8("Seite der Fertigkeit links öffnen"));
    ImRight->makeButton(QString::fromUtf8("Seite der Fertigkeit rechts öffnen"));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    setControlName(EdName, QStringLiteral("Name"));
    setControlName(CbClass1, QStringLiteral("Erste Klasse"));
    setControlName(CbClass2, QStringLiteral("Zweite Klasse"));
    const auto nameSide = [](const QString &side, QComboBox *cls, QComboBox *attribute, QComboBox *type,
                             QComboBox *unit, QLineEdit *search, QWidget *list, QWidget *description) {
        setControlName(cls, QStringLiteral("Klasse ") + side);
        setControlName(attribute, QStringLiteral("Attribut ") + side);
        setControlName(type, QStringLiteral("Art ") + side);
        setControlName(unit, QStringLiteral("Kapitel ") + side);
        setControlName(search, QStringLiteral("Suchen ") + side);
        setControlName(description, QStringLiteral("Beschreibung ") + side);
        // The left list offers the skills to choose from, the right one holds the character's
        // skills.
        setControlName(list, side == QLatin1String("links") ? QStringLiteral("Fertigkeiten zur Wahl")
                                                            : QStringLiteral("Fertigkeiten des Charakters"));
    };
    nameSide(QStringLiteral("links"), CoClassLeft, CoAttributeLeft, CoTypeLeft, CoUnitLeft, EdSearchLeft, LiLeft,
             MeLeft);
    nameSide(QStringLiteral("rechts"), CoClassRight, CoAttributeRight, CoTypeRight, CoUnitRight, EdSearchRight, LiRight,
             MeRight);
}

void TCharacter::createActions()
{
    const auto action = [this](const QString &text, QList<QKeySequence> keys, auto slot) {
        auto *a = new QAction(text, this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // A step that loads or saves is not interrupted by a shortcut.
        connect(a, &QAction::triggered, this, [this, slot] {
            // The block is checked when the action fires, so during a load or save the shortcut
            // does nothing.
            if (m_inputBlocks == 0)
                runGuarded([this, slot] { (this->*slot)(); });
        });
        addAction(a);
        return a;
    };
    m_save = action(QStringLiteral("Speichern"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, &TCharacter::BtSaveClick);
    m_saveAs = action(QStringLiteral("Speichern unter ..."), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                      &TCharacter::BtSaveAsClick);
    m_undo =
        action(QString::fromUtf8("Rückgängig: Verschieben"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &TCharacter::Undo);
    m_redo =
        action(QStringLiteral("Wiederholen: Verschieben"),
               {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, &TCharacter::Redo);
    m_copyCode = action(QStringLiteral("Als Charakter-Code kopieren"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                        &TCharacter::CopyShareCode);
    m_copyLink = action(QStringLiteral("Als Link kopieren"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
                        &TCharacter::CopyShareLink);
    // No shortcut; the forum text is reached through the context menu only.
    m_copyText = action(QString::fromUtf8("Als Text für Foren kopieren"), {}, &TCharacter::CopyForumText);
    // Ctrl+F: to the search box of the side in use.
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        // Goes to the right search box when the focus is within the right side, otherwise to the
        // left one.
        QLineEdit *search = side(focusedSide()).filters->searchBox();
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    addAction(find);
}

void TCharacter::buildSide(const SideLayout &layout)
{
    const QFont controlFont = characterWindowFont(kControlFontPixels);
    const QString suffix = QLatin1String(layout.suffix);
    const int x = layout.boxesLeft;
    const auto comboAt = [&](const char *role, const QRect &geometry) {
        QComboBox *box = addDropDownBox(this, QStringLiteral("Co") + QLatin1String(role) + suffix, geometry);
        box->setFont(controlFont);
        return box;
    };
    // The side's own record keeps its status label, list and filters for the later passes.
    Side &s = side(layout.which);
    s.which = layout.which;

    QTextEdit *description = new QTextEdit(this);
    description->setObjectName(QStringLiteral("Me") + suffix);
    description->setGeometry(layout.description);
    description->setReadOnly(true);
    description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    description->setFont(controlFont);
    // Stored through the member pointer into this side's field of the window.
    this->*layout.descriptionBox = description;

    PictureControl *picture = addPicture(QStringLiteral("Im") + suffix, layout.picture);
    picture->setCentered(true);
    picture->setHint(kPictureHint);
    this->*layout.pictureControl = picture;

    auto *status = new QLabel(QStringLiteral("0 / 0"), this);
    status->setTextFormat(Qt::PlainText);
    status->setObjectName(QStringLiteral("LbStatus") + suffix);
    status->setGeometry(layout.status);
    s.status = this->*layout.statusLabel = status;

    // Class and type boxes sit at boxesLeft, attribute and chapter boxes 136 pixels further right;
    // for the right side the attribute box sits at 312 + 136 = 448.
    this->*layout.classBox = comboAt("Class", QRect(x, 232, 129, 21));
    this->*layout.attributeBox = comboAt("Attribute", QRect(x + 136, 232, 121, 21));
    this->*layout.typeBox = comboAt("Type", QRect(x, 264, 129, 21));
    this->*layout.chapterBox = comboAt("Unit", QRect(x + 136, 264, 121, 21));
    auto *search = addTextBox(this, QStringLiteral("EdSearch") + suffix, layout.search);
    search->setFont(controlFont);
    this->*layout.searchBox = search;

    auto *list = new QListView(this);
    list->setObjectName(QStringLiteral("Li") + suffix);
    list->setGeometry(layout.list);
    list->setFont(controlFont);
    // The list shows the model's list for this side directly, so each model pass changes what is
    // shown.
    list->setModel(&m_model.list(layout.which));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    // Only the character's own skills carry marks.
    if (layout.which == EditorSide::Right)
        list->setItemDelegate(new MarkedRows(kListRowHeight, this, list));
    else
        list->setItemDelegate(new FixedRowHeight(kListRowHeight, list));
    // The window filters the list's events so that Enter moves the selected skills.
    list->installEventFilter(this);
    s.list = this->*layout.listBox = list;
    new CutTextTips(list);

    FilterSide::Controls controls;
    controls.classBox = this->*layout.classBox;
    controls.typeBox = this->*layout.typeBox;
    controls.attributeBox = this->*layout.attributeBox;
    controls.chapterBox = this->*layout.chapterBox;
    controls.search = search;
    controls.list = list;
    controls.picture = picture;
    controls.description = description;
    controls.pane = layout.pane;
    controls.paneErrors = SkillDetailPaneView::ErrorMode::Silent;
    s.side = new FilterSide(this, controls);
    s.filters = s.side->boxes();

    const EditorSide which = layout.which;
    // A filter change marks the character modified, and a refill reloads the attribute box first.
    // A search change runs quietly and leaves Modified alone.
    connect(s.side, &FilterSide::changed, this, [this, which](bool refill) { filterSide(which, refill); });
    connect(s.side, &FilterSide::searchChanged, this, [this, which] { filterSide(which, false, true); });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, which] { showSelectedSkill(which); });
    // A double-click moves the selection to the other side, as the arrow buttons do.
    connect(list, &QListView::doubleClicked, this, [this, which] { moveFrom(which); });
}

void TCharacter::orderTabs()
{
    // The search boxes stand before their lists; the left side's class switch before its search.
    QWidget *const order[] = {BtSave,       BtSaveAs,     CoClassLeft,   CoAttributeLeft,  CoTypeLeft,
                              CoUnitLeft,   EdName,       CbClass1,      CbClass2,         ChOwnClasses,
                              EdSearchLeft, LiLeft,       EdSearchRight, LiRight,          BtAdd,
                              BtRemove,     CoClassRight, CoUnitRight,   CoAttributeRight, CoTypeRight,
                              ImLeft,       MeLeft,       ImRight,       MeRight,          ImClose};
    // Links each widget to the next, so Tab follows the array from the save button to the close
    // button.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TCharacter::FormCreate()
{
    tellMain(true);
    dressWindow();
    ApplyStyleFont(LbStatusLeft);
    ApplyStyleFont(LbStatusRight);
    // The export buttons are disabled as well as hidden, so their shortcuts and clicks do nothing.
    for (PictureControl *unused : {BtGoFgrLeft, BtGoFgrRight}) {
        unused->setEnabled(false);
        unused->hide();
    }
    processPendingEvents();
    placeBelowMainWindow();
    // The filter boxes and both class lists are filled from the catalogue of this run.
    for (Side &s : m_sides)
        s.filters->fillInitialEntries(catalogue());
    m_class1->addEntries(firstClassEntries());
    m_class2->addEntries(secondClassEntries());
}

void TCharacter::dressWindow()
{
    // A design picture that cannot be read is shown by the error display; the window still works.
    runGuarded([this] {
        // Every design picture of the window is applied in one guarded step.
        dressControls(this, {ImBackground, ImClose, ImLeft, ImRight, BtSave, BtSaveAs, BtAdd, BtRemove, BtGoFgrLeft,
                             BtGoFgrRight});
    });
}

void TCharacter::placeAndShow()
{
    placeBelowMainWindow();
    show();
}

void TCharacter::refillFreshAttributeBoxes()
{
    // In a fresh window the class boxes have no text yet, so each attribute box is left with its
    // no-filter entry only.
    for (Side &s : m_sides)
        s.filters->refillAttributes(s.filters->text(FilterBox::Class));
    processPendingEvents();
}

void TCharacter::OpenCharacter(const QString &path)
{
    Busy busy(this);
    placeAndShow();
    refillFreshAttributeBoxes();
    // The tracking lists the path as given, while the editor works on the path with the character
    // extension.
    takeOverOpenFile(path, withCharacterExtension(path));
    CharacterReadResult read;
    try {
        // The block and the progress run live inside the try, so both have ended by the time the
        // handler closes the window.
        InputBlock block(this);
        ProgressRun progress(this, "LoadingCharacter");
        read = readCharacterFile(path, [&progress](int p) { progress.step(p); });
        if (!read.refused())
            loadCharacter(read.data, progress);
    } catch (...) {
        // Nothing was loaded: the window goes, and with it its entry in OpenFiles.
        Modified = false;
        close();
        // The Busy still alive delays the window's deletion until this method returns.
        throw;
    }
    // A refused file loaded nothing, and it is closed only after the guards above have ended.
    if (read.refused()) {
        // Nothing of the file is shown, kept or remembered.
        Modified = false;
        close();
        Dialogs::error(refusedCharacterMessage(read, path));
        return;
    }
    // The file's stamp after loading goes into the journal entry with the path.
    m_fileStamp = fileStampOf(FilePath);
    Modified = false;
    // Undo cannot go back past the loaded character.
    m_history.clear();
    addRecentFile(path);
    EdName->setFocus();
    processPendingEvents();
    // Some entries could not be read: the next save must be confirmed through m_saveCaution, and
    // the user is told now.
    if (read.missingEntries > 0) {
        m_saveCaution = incompleteCharacterSaveQuestion(read, FilePath);
        Dialogs::message(incompleteCharacterMessage(read, path));
    }
}

void TCharacter::loadCharacter(const CharacterData &character, ProgressRun &progress)
{
    setCharacterTexts(character);
    // The texts are set; the bar starts again at 0 for the skill list.
    progress.setPosition(0);
    {
        // While raised, selection changes during the fill do not load the detail panes; the
        // rollback restores the value on exit.
        QScopedValueRollback quiet(m_quietSelection, m_quietSelection + 1);
        m_model.openCharacter(character.skills, [&progress](int p) { progress.step(p); });
    }
    updateStatusLabels();
    // A stored filter takes effect through a pass; a stored class filter resets the stored
    // attribute filter in that pass.
    const FilterTexts noFilter = noFilterTexts();
    // Only a side with stored filters needs a pass; a side stored without filters keeps the list
    // the model has just filled.
    for (Side &s : m_sides)
        if (s.filters->texts() != noFilter)
            filterSide(s.which, true);
}

void TCharacter::NewCharacter(const QByteArray &name, const QByteArray &class1, const QByteArray &class2)
{
    Busy busy(this);
    placeAndShow();
    refillFreshAttributeBoxes();
    {
        InputBlock block(this);
        ProgressRun progress(this, "CreatingCharacter");
        EdName->setText(fromAnsi(name));
        // The classes are set as the program sets them, unchecked; the dialog that asked for them
        // is expected to pass checked texts.
        m_class1->setText(class1);
        m_class2->setText(class2);
        for (Side &s : m_sides)
            s.filters->resetToNoFilterTexts();
        {
            QScopedValueRollback quiet(m_quietSelection, m_quietSelection + 1);
            m_model.newCharacter();
        }
        updateStatusLabels();
    }
    EdName->setFocus();
    // The name and class texts set above touched Modified, so it is cleared after them.
    Modified = false;
    m_history.clear();
    updateTitle();
    processPendingEvents();
}

void TCharacter::OpenFromCode(const CharacterData &character) { showCharacter(character); }

void TCharacter::OpenFromJournal(const JournalEntry &entry)
{
    // Nothing was written under the editor's own fresh name yet.
    m_journalId = entry.id;
    WindowTracking *tracking = windowTracking();
    // The file is taken over only when no other editor has it open; otherwise the restored editor
    // works without a file.
    if (!entry.filePath.isEmpty() && !(tracking && tracking->isFileOpen(entry.filePath))) {
        FilePath = fileIdentity(tracking ? tracking->addOpenFile(entry.filePath) : entry.filePath);
        m_fileStamp = entry.fileStamp;
        m_saveCaution = entry.saveCaution;
        // When the file changed on disk since the entry was written and still exists, the next
        // save asks about that change instead of the stored caution.
        if (journalFileChanged(entry) && fileStatus(FilePath).exists)
            m_saveCaution = changedFileSaveQuestion(FilePath);
    }
    showCharacter(entry.character);
    // Written at once: the entry now names the file as this editor has it.
    updateJournal();
}

void TCharacter::showCharacter(const CharacterData &character)
{
    Busy busy(this);
    placeAndShow();
    refillFreshAttributeBoxes();
    {
        InputBlock block(this);
        ProgressRun progress(this, "CreatingCharacter");
        loadCharacter(character, progress);
    }
    m_history.clear();
    // Nothing of it is saved yet.
    Modified = true;
    updateTitle();
    EdName->setFocus();
    processPendingEvents();
}

void TCharacter::takeOverOpenFile(const QString &listedPath, const QString &path)
{
    FilePath = fileIdentity(path);
    updateTitle();
    // The caller listed the path it was given; the editor saves to the path with ".fcd", so that is
    // the file it has open (and removes when it closes).
    if (windowTracking() && fileIdentity(listedPath) != FilePath && windowTracking()->isFileOpen(listedPath)) {
        windowTracking()->removeOpenFile(listedPath);
        windowTracking()->addOpenFile(FilePath);
    }
}

void TCharacter::setCharacterTexts(const CharacterData &character)
{
    EdName->setText(fromAnsi(character.name));
    m_class1->setText(character.class1);
    m_class2->setText(character.class2);
    // The next pass of the left side limits by these classes.
    m_model.setOwnClassesOnly(m_model.ownClassesOnly(), m_class1->text(), m_class2->text());
    for (Side &s : m_sides)
        s.filters->setTexts(sideFilters(character, s.which));
}

CharacterData TCharacter::currentCharacter() const
{
    // Gathers the character from the controls and the model, in the form that saving, the journal
    // and sharing all use.
    CharacterData character;
    character.name = toAnsi(EdName->text());
    character.class1 = m_class1->text();
    character.class2 = m_class2->text();
    for (const Side &s : m_sides)
        setSideFilters(character, s.which, s.filters->texts());
    character.skills = m_model.characterSkills();
    return character;
}

TCharacter *TCharacter::editorFor(const QString &path)
{
    // Compares file identities, so two spellings of one path find the same editor; closed windows
    // waiting for deletion are skipped.
    const QString identity = fileIdentity(path);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *editor = qobject_cast<TCharacter *>(window);
        if (editor && !editor->m_closed && !editor->FilePath.isEmpty() && fileIdentity(editor->FilePath) == identity)
            return editor;
    }
    return nullptr;
}

void TCharacter::markChangedSkills(const QList<QByteArray> &names)
{
    // The keys give the lookup that isMarked uses; the list keeps the names as given.
    m_marked = names;
    m_markedKeys.clear();
    for (const QByteArray &name : names)
        m_markedKeys.insert(skillKey(name));
    // The tooltip explains the marks only while there are any, and the repaint shows the new marks
    // at once.
    LiRight->setToolTip(names.isEmpty() ? QString() : kMarkedHint);
    LiRight->viewport()->update();
}

bool TCharacter::isOutsideClasses(QByteArrayView name) const
{
    return m_model.outsideClasses(name, m_class1->text(), m_class2->text());
}

void TCharacter::setOwnClassesOnly(bool on)
{
    if (ChOwnClasses->isChecked() != on) {
        // The box's own signal comes back here.
        ChOwnClasses->setChecked(on);
        return;
    }
    m_model.setOwnClassesOnly(on, m_class1->text(), m_class2->text());
    // A quiet pass: switching the class limit does not mark the character modified.
    filterSide(EditorSide::Left, false, true);
}

void TCharacter::classesChanged()
{
    // Repaints the right list for the outside-class marks; with the limit on, the left list is
    // filtered again by the new classes.
    LiRight->viewport()->update();
    if (m_model.ownClassesOnly())
        setOwnClassesOnly(true);
}

bool TCharacter::isMarked(QByteArrayView name) const
{
    // An empty set answers without computing a key.
    return !m_markedKeys.isEmpty() && m_markedKeys.contains(skillKey(name));
}

int TCharacter::LeftSkillNumber() const { return m_sides[size_t(EditorSide::Left)].side->pane()->skillNumber(); }

int TCharacter::RightSkillNumber() const { return m_sides[size_t(EditorSide::Right)].side->pane()->skillNumber(); }

NoMatchesNote *TCharacter::noMatchesNote(EditorSide which) const { return m_sides[size_t(which)].side->noMatches(); }

void TCharacter::FilterLeft(bool refill) { filterSide(EditorSide::Left, refill); }

void TCharacter::FilterRight(bool refill) { filterSide(EditorSide::Right, refill); }

void TCharacter::filterSide(EditorSide which, bool refill, bool quiet)
{
    // A pass services events, so a close during it must wait for the Busy to end.
    Busy busy(this);
    Side &s = side(which);
    // The filter texts are part of the stored character; the search text is not.
    if (!quiet)
        Modified = true;
    ProgressRun progress(this, "Filtering", quiet ? ProgressRun::Mode::Quiet : ProgressRun::Mode::Shown);
    if (refill)
        s.side->refillAttributes();
    // A box changed while this pass services events starts a newer pass, which this one then
    // leaves the list to.
    PassHooks hooks;
    hooks.progress = [&progress](int p) { progress.step(p); };
    hooks.abandoned = s.side->beginPass([this] { return m_closed; });
    m_model.filter(which, s.filters->texts(), hooks);
    updateStatusLabels();
}

void TCharacter::MoveRight() { moveFrom(EditorSide::Left); }

void TCharacter::MoveLeft() { moveFrom(EditorSide::Right); }

void TCharacter::moveFrom(EditorSide which)
{
    Side &s = side(which);
    Modified = true;
    QList<int> rows;
    for (const QModelIndex &index : s.list->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // Only a move with a selection is recorded for undo, but Modified is set in either case.
    if (!rows.isEmpty())
        m_history.recordMove(m_model.skillsState());
    QScopedValueRollback quiet(m_quietSelection, m_quietSelection + 1);
    // The model is given the target side's filters along with the rows to move.
    m_model.move(which, rows, side(otherSide(which)).filters->texts());
    updateStatusLabels();
}

void TCharacter::showSelectedSkill(EditorSide which)
{
    if (m_quietSelection > 0)
        return;
    Side &s = side(which);
    const QModelIndexList selected = s.list->selectionModel()->selectedIndexes();
    // No selection or several selected rows leave the detail pane as it was.
    if (selected.size() != 1)
        return;
    Busy busy(this);
    // A name the catalogue lacks leaves the pane as it was.
    s.side->pane()->ShowSkillDetails(m_model.list(which).name(selected.first().row()));
}

void TCharacter::updateStatusLabels()
{
    for (Side &s : m_sides)
        s.status->setText(m_model.statusText(s.which));
    showNoMatches();
}

void TCharacter::showNoMatches()
{
    // An empty list says why only when its filters or search emptied it.
    for (Side &s : m_sides)
        s.side->showMatches(m_model.list(s.which).size() == 0 && !FilterMatch(s.filters->texts()).filtersNothing());
}

bool TCharacter::nameCheck() const
{
    // A missing name shows the language message and stops the save before any dialog opens.
    if (!nameMissing(toAnsi(EdName->text())))
        return true;
    showLanguageMessage(kChooseNameKey);
    return false;
}

void TCharacter::BtSaveClick() { saveCharacter(); }

void TCharacter::BtSaveAsClick() { saveCharacterAs(); }

bool TCharacter::saveCharacter()
{
    // The order is name check, then Save As when there is no file yet, then the pending caution,
    // then the write.
    if (!nameCheck())
        return false;
    if (FilePath.isEmpty())
        return saveCharacterAs();
    if (!cautionAnswered())
        return false;
    writeCharacter(FilePath);
    savedTo(FilePath);
    return true;
}

bool TCharacter::saveCharacterAs()
{
    if (!nameCheck())
        return false;
    QString folder = characterFolder();
    QString proposed = proposedCharacterFileName(EdName->text());
    QString path;
    for (;;) {
        const QString chosen = chooseCharacterToSave(this, proposed, folder);
        if (chosen.isEmpty())
            return false;
        // The chosen name always gets the character extension and is compared by identity.
        path = fileIdentity(withCharacterExtension(chosen));
        // A file that another editor has open is refused with a message, and the save stops.
        if (windowTracking() && fileInUseByOther(path, FilePath, *windowTracking())) {
            showLanguageMessage(kFileInUseKey);
            return false;
        }
        // The editor's own file needs only the pending caution; any other path asks before it is
        // replaced.
        if (path == FilePath ? cautionAnswered() : mayReplace(path))
            break;
        // "Nein": the dialog again, at the file the user chose.
        folder = QFileInfo(path).absolutePath();
        proposed = QFileInfo(path).fileName();
    }
    writeCharacter(path);
    rememberCharacterFolder(path);
    // The tracking moves from the old path to the new one before FilePath changes.
    if (windowTracking()) {
        windowTracking()->removeOpenFile(FilePath);
        windowTracking()->addOpenFile(path);
    }
    FilePath = path;
    savedTo(path);
    addRecentFile(path);
    updateTitle();
    return true;
}

bool TCharacter::mayReplace(const QString &path) const
{
    const FileStatus existing = fileStatus(path);
    // A symbolic link whose target is missing still counts as present, so the user is asked before
    // writing through it.
    if (!existing.exists && !QFileInfo(path).isSymLink())
        return true;
    QString inside;
    // The character's name is read only to make the question more precise; an unreadable or
    // refused file gives a question without it.
    if (existing.exists && !existing.isDir) {
        try {
            const CharacterReadResult read = readCharacterFile(path);
            if (!read.refused())
                inside = QString::fromUtf8(" (Charakter „%1“)").arg(fromAnsi(read.data.name));
        } catch (const std::exception &) {
            // Only a detail of the question.
        }
    }
    return Dialogs::askYesNo(QString::fromUtf8("Die Datei „%1“%2 gibt es schon.\n\nSoll sie ersetzt werden? Was "
                                               "jetzt darin steht, geht dabei verloren.")
                                 .arg(QDir::toNativeSeparators(shownFileName(path)), inside),
                             kReplaceCaption);
}

bool TCharacter::cautionAnswered()
{
    return m_saveCaution.isEmpty() || Dialogs::askYesNo(m_saveCaution, kSaveQuestionCaption);
}

void TCharacter::savedTo(const QString &path)
{
    // Saving clears the caution, the undo history and the marks, since all of them refer to the
    // state before the save.
    m_fileStamp = fileStampOf(path);
    m_saveCaution.clear();
    Modified = false;
    // A character that was never saved counts as unsaved while Modified is false too.
    updateJournal();
    m_history.clear();
    markChangedSkills({});
}

// A never-saved character stays journaled even with Modified false: a new editor with no file
// still has an entry.
bool TCharacter::journaled() const { return !m_closed && (Modified || FilePath.isEmpty()); }

void TCharacter::updateJournal()
{
    // Any pending delayed write is dropped, because this call writes or removes the entry now.
    m_journalTimer->stop();
    if (!journaled()) {
        removeJournalEntry(m_journalId);
        return;
    }
    // A step that services events may be half-way through a change: the entry waits until it ends.
    if (m_busy > 0) {
        m_journalTimer->start();
        return;
    }
    JournalEntry entry;
    entry.id = m_journalId;
    entry.filePath = FilePath;
    entry.fileStamp = m_fileStamp;
    entry.character = currentCharacter();
    entry.saveCaution = m_saveCaution;
    entry.writtenMs = QDateTime::currentMSecsSinceEpoch();
    // A journal that cannot be written (a full disk) does not stop the editing; the next change
    // tries again.
    QString error;
    // The error text is collected and then ignored.
    writeJournalEntry(entry, &error);
}

void TCharacter::writeCharacter(const QString &path)
{
    Busy busy(this);
    InputBlock block(this);
    processPendingEvents();
    ProgressRun progress(this, "SavingCharacter");
    // The file is replaced in one piece: when writing fails the old file stays as it was.
    writeCharacterFile(path, currentCharacter(), [&progress](int p) { progress.step(p); });
}

void TCharacter::ImCloseClick() { close(); }

bool TCharacter::closeQuery()
{
    // An unmodified window closes without a question.
    if (!Modified)
        return true;
    switch (Dialogs::question(kSaveQuestion, kSaveQuestionCaption)) {
    case Dialogs::Answer::Cancel:
        return false;
    case Dialogs::Answer::No:
        return true;
    case Dialogs::Answer::Yes:
        break;
    }
    // Changes the user wanted saved are not dropped: when the save does not happen (no name, the
    // dialog cancelled, the file in use or not writable) the window stays open.
    bool saved = false;
    // The window closes only when the save actually wrote the file; a Yes answer followed by a
    // cancelled dialog keeps it open.
    runGuarded([this, &saved] { saved = saveCharacter(); });
    return saved;
}

void TCharacter::closeEvent(QCloseEvent *event)
{
    // A window already closed accepts at once and runs nothing again.
    if (m_closed) {
        event->accept();
        return;
    }
    // While a character is loaded or saved the window cannot close; the step ends by itself.
    if (m_inputBlocks > 0 || !closeQuery()) {
        event->ignore();
        return;
    }
    formClose();
    event->accept();
    // Deletion waits while a Busy step is running; the last Busy to end deletes the window.
    if (m_deleteWhenClosed) {
        if (m_busy > 0)
            m_deletePending = true;
        else
            deleteLater();
    }
}

void TCharacter::formClose()
{
    // Set first, so editorFor, the journal and later close events all treat the window as closed.
    m_closed = true;
    // Saved, or closed without saving: nothing is left to restore.
    m_journalTimer->stop();
    removeJournalEntry(m_journalId);
    if (!windowTracking())
        return;
    // The file is removed from the tracking only when it is listed there.
    if (!windowTracking()->OpenFiles.isEmpty() && windowTracking()->isFileOpen(FilePath))
        windowTracking()->removeOpenFile(FilePath);
    windowTracking()->CountEditor(false);
}

bool TCharacter::eventFilter(QObject *watched, QEvent *event)
{
    // Only input aimed at this window is swallowed, so other windows keep working during a load or
    // save.
    if (m_inputBlocks > 0 && isUserInput(event)) {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    // Enter on either list moves its selected skills and is consumed.
    if ((watched == LiLeft || watched == LiRight) && isEnterKey(event)) {
        moveFrom(watched == LiLeft ? EditorSide::Left : EditorSide::Right);
        return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

// ---- comforts: title area, undo, copying, context menu ----

QString TCharacter::titleText() const
{
    // For example, a modified file "x/a.fcd" shows "a.fcd *", and a modified new character shows
    // "Neuer Charakter *".
    const QString name = FilePath.isEmpty() ? kNewCharacterTitle : QFileInfo(shownFileName(FilePath)).fileName();
    return Modified ? name + kUnsavedMark : name;
}

void TCharacter::updateTitle()
{
    QFont font = LbTitle->font();
    font.setFamily(fromAnsi(GetStyleFontName()));
    // The style's font size is used, but never below 9 points.
    font.setPointSize(std::max(GetStyleFontSize(), 9));
    LbTitle->setFont(font);
    QPalette colours = LbTitle->palette();
    colours.setColor(QPalette::WindowText, styleColor(GetStyleColor(false)));
    LbTitle->setPalette(colours);
    const QString text = m_note.isEmpty() ? titleText() : m_note;
    // Elided in the middle, so both the start and the extension of a long file name stay visible.
    LbTitle->setText(LbTitle->fontMetrics().elidedText(text, Qt::ElideMiddle, LbTitle->width()));
    LbTitle->setToolTip(FilePath.isEmpty() ? QString() : plainTip(QDir::toNativeSeparators(shownFileName(FilePath))));
}

void TCharacter::showNote(const QString &note)
{
    m_note = note;
    // An empty note stops nothing and shows the title at once; a new note restarts the
    // three-second timer.
    if (!note.isEmpty())
        m_noteTimer->start(kNoteMs);
    updateTitle();
}

EditorSide TCharacter::focusedSide() const
{
    const QWidget *focus = QApplication::focusWidget();
    const Side &right = m_sides[size_t(EditorSide::Right)];
    // Only the right list, its search box and its filter boxes count as the right side; any other
    // focus counts as left.
    if (focus && (focus == right.list || focus == right.filters->searchBox()))
        return EditorSide::Right;
    for (FilterBox box : kFilterBoxes)
        if (focus && right.filters->box(box)->isAncestorOf(focus))
            return EditorSide::Right;
    return EditorSide::Left;
}

void TCharacter::restoreSkills(const std::optional<EditorSkills> &state)
{
    // No stored state means there is nothing to undo or redo, and Modified is left alone.
    if (!state)
        return;
    QScopedValueRollback quiet(m_quietSelection, m_quietSelection + 1);
    m_model.restoreSkills(*state, side(EditorSide::Left).filters->texts(), side(EditorSide::Right).filters->texts());
    Modified = true;
    updateStatusLabels();
}

// The current state is handed over so that the history can return to it later.
void TCharacter::Undo() { restoreSkills(m_history.undo(m_model.skillsState())); }

void TCharacter::Redo() { restoreSkills(m_history.redo(m_model.skillsState())); }

void TCharacter::CopyShareCode()
{
    QString problem;
    const QString code = makeShareCode(currentCharacter(), &problem);
    // An empty code means makeShareCode refused the character; its explanation is shown, and the
    // clipboard stays unchanged.
    if (code.isEmpty()) {
        Dialogs::message(problem);
        return;
    }
    QGuiApplication::clipboard()->setText(code);
    showNote(QStringLiteral("Charakter-Code kopiert"));
}

void TCharacter::CopyShareLink()
{
    QString problem;
    const QString code = makeShareCode(currentCharacter(), &problem);
    if (code.isEmpty()) {
        Dialogs::message(problem);
        return;
    }
    QGuiApplication::clipboard()->setText(shareLinkOf(code));
    showNote(QStringLiteral("Link kopiert"));
}

void TCharacter::CopyForumText()
{
    // The forum text is made from the current character with no failure case, so it is always
    // copied.
    QGuiApplication::clipboard()->setText(characterForumText(currentCharacter()));
    showNote(QStringLiteral("Text kopiert"));
}

QMenu *TCharacter::createContextMenu()
{
    auto *menu = new QMenu(this);
    addDeferredEntry(menu, m_save);
    addDeferredEntry(menu, m_saveAs);
    menu->addSeparator();
    // The undo and redo entries are enabled according to the history at the moment the menu opens.
    addDeferredEntry(menu, m_undo)->setEnabled(canUndo());
    addDeferredEntry(menu, m_redo)->setEnabled(canRedo());
    menu->addSeparator();
    addDeferredEntry(menu, m_copyCode);
    addDeferredEntry(menu, m_copyLink);
    addDeferredEntry(menu, m_copyText);
    const auto copyPost = [this](ForumFormat format) {
        const CharacterData character = currentCharacter();
        QGuiApplication::clipboard()->setText(
            characterForumPost(character, catalogue(), format, makeShareCode(character)));
        showNote(QStringLiteral("Text kopiert"));
    };
    addDeferredEntry(menu, QStringLiteral("Als BBCode kopieren"), {}, this,
                     [copyPost] { runGuarded([&] { copyPost(ForumFormat::BBCode); }); });
    addDeferredEntry(menu, QStringLiteral("Als Markdown kopieren"), {}, this,
                     [copyPost] { runGuarded([&] { copyPost(ForumFormat::Markdown); }); });
    addDeferredEntry(menu, QStringLiteral("Als Bild speichern ..."), {}, this,
                     [this] { runGuarded([this] { saveCharacterPicture(this, currentCharacter(), catalogue()); }); });
    return menu;
}

void TCharacter::contextMenuEvent(QContextMenuEvent *event)
{
    // No menu opens while a load or save blocks input.
    if (m_inputBlocks > 0)
        return;
    popupContextMenu(createContextMenu(), event->globalPos());
}

} // namespace bvt
