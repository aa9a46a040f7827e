/*
 * The character library window scans the chosen character folder into m_library and shows it in
 * two ways: its folders as a tree, and its files as a sortable table narrowed by the chosen folder
 * and the search box, with a summary of the current row below. A file system watcher on the root,
 * the subfolders and, up to a limit, the files themselves restarts a single-shot timer, and the
 * timer's rescan reads the folder again while keeping the chosen folder and the selected file.
 * Actions on the current row (open, duplicate, rename, move, trash, favourite, forum text,
 * picture) call library functions and then rescan, so the result shows at once. Rename, move and
 * trash refuse files that an editor has open.
 */
#include "characters/gui/mLibrary.h"

#include "characters/core/CharacterFolder.h"
#include "characters/core/CharacterSummary.h"
#include "characters/core/LibraryActions.h"
#include "characters/core/LibraryFavourites.h"
#include "characters/core/LibraryTable.h"
#include "characters/core/ShareCode.h"
#include "characters/gui/CharacterPicture.h"
#include "characters/gui/mCharacter.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/NoMatchesNote.h"
#include "platform/gui/Application.h"
#include "platform/gui/ContextMenus.h"
#include "platform/gui/Controls.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "app/gui/ProgramWindows.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace bvt {

namespace {

// Registers the library with the window factory. The string argument is ignored, and the call goes
// through TLibrary::open, so a library that is already open is raised instead of built again.
const WindowFactoryRegistration registration(ProgramWindow::Library, [](const QString &) { TLibrary::open(); });

constexpr QSize kClientSize(760, 620);
// Widths of the table columns in column order. The last column also stretches to the view's right
// edge (setStretchLastSection).
constexpr std::array<int, LibraryTable::kColumns> kColumnWidths = {140, 122, 72, 40, 106, 69};
// More files than this are watched by their folders only (each watch costs a kernel handle).
constexpr int kMaxWatchedFiles = 4000;
// Each watcher report restarts the single-shot timer, so a burst of reports (a save touching both
// a file and its folder) ends in one rescan, 150 ms after the last report.
constexpr int kRescanDelayMs = 150;
// Item data role of the folder tree. It holds the folder's path relative to the root. The root
// entry holds an empty string, which setFolder and absoluteFolder take as the main folder.
constexpr int kFolderRole = Qt::UserRole + 1;

const QString kRootEntry = QStringLiteral("Alle Charaktere");
// Label in the move submenu for the empty folder key, the root itself.
const QString kMainFolder = QStringLiteral("(Hauptordner)");

// Files without a character in grey italics, characters touched by the last change in orange, their name bold.
class Marks : public QStyledItemDelegate {
public:
    // The table is held by pointer; the delegate asks it per row, so marks follow every reset
    // without being rebuilt.
    Marks(LibraryTable *table, QObject *parent) : QStyledItemDelegate(parent), m_table(table) {}

protected:
    // A file without a character takes precedence: it stays grey italics even when the last change
    // touched it. A touched character is orange in every column but bold only in the name column.
    // A row that entryAt cannot resolve (null) keeps the default style.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const LibraryEntry *entry = m_table->entryAt(index.row());
        if (!entry)
            return;
        if (entry->foreign) {
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, QColor(128, 128, 128));
        } else if (m_table->isTouched(*entry)) {
            option->font.setBold(index.column() == LibraryTable::NameColumn);
            option->palette.setColor(QPalette::Text, QColor(192, 96, 0));
        }
    }

private:
    LibraryTable *m_table;
};

QLabel *styledLabel(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *label = addControl<QLabel>(window, name, geometry);
    ApplyStyleFont(label);
    return label;
}

// Keeps only dropped URLs that are local files ending in ".fcd". The test is case-sensitive, so
// "X.FCD" is skipped. An empty result makes the drag handlers refuse the drop.
QStringList localCharacterFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".fcd")))
            paths << url.toLocalFile();
    }
    return paths;
}

// Shared by rename, move and trash when TCharacter::editorFor finds an editor on the path.
QString inEditorText(const QString &path)
{
    return QString::fromUtf8("„%1“ ist in einem Editor geöffnet. Schließen Sie ihn zuerst.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

// Deleted when closed. enterWindow and leaveWindow register the window under its type, and open
// relies on that: theWindow<TLibrary> finds the registered window and raises it instead of
// building a second.
TLibrary::TLibrary(QWidget *parent)
    : SkinnedWindow(QStringLiteral("Library"), QStringLiteral("Brevant - Charaktere"), kClientSize,
                    WindowMagnet::Glue::Off, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    createControls();
    startSequence();
    enterWindow(typeid(TLibrary), this);
}

TLibrary::~TLibrary() { leaveWindow(typeid(TLibrary), this); }

// The new window is held by a unique_ptr until show and focus have run. If the guarded block is
// left before release, the half-made window is deleted and null is returned.
TLibrary *TLibrary::open()
{
    if (TLibrary *open = theWindow<TLibrary>()) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    TLibrary *window = nullptr;
    runGuarded([&] {
        std::unique_ptr<TLibrary> created(new TLibrary);
        created->show();
        // Opened by a key or a menu entry: the user goes on typing in its search box.
        created->raise();
        created->activateWindow();
        created->EdSearch->setFocus(Qt::OtherFocusReason);
        window = created.release();
    });
    return window;
}

void TLibrary::createControls()
{
    ImBackground = background();
    setAutoFillBackground(true);
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(728, 8, 22, 22));
    LbFolder = styledLabel(this, QStringLiteral("LbFolder"), QRect(8, 46, 620, 17));
    BtFolder = addPicture(QStringLiteral("BtFolder"), QRect(640, 42, 112, 23));
    BtFolder->setHint(QString::fromUtf8("Den Ordner der Charaktere wählen"));
    LiFolders = addControl<QTreeWidget>(this, QStringLiteral("LiFolders"), QRect(8, 70, 170, 348));
    LiFolders->setHeaderHidden(true);
    LiFolders->setFont(smallSansFont());
    LiFolders->setAcceptDrops(true);
    LiFolders->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the tree's viewport, not the tree, so the event filter that
    // handles drops onto folders sits there.
    LiFolders->viewport()->installEventFilter(this);
    EdSearch = addControl<QLineEdit>(this, QStringLiteral("EdSearch"), QRect(186, 70, 420, 21));
    EdSearch->setPlaceholderText(QString::fromUtf8("Suchen: Name, Fertigkeit, klasse:, attribut:, kapitel:, elite"));
    EdSearch->setClearButtonEnabled(true);
    // Watched for Escape: see eventFilter.
    EdSearch->installEventFilter(this);
    LbShown = styledLabel(this, QStringLiteral("LbShown"), QRect(612, 72, 140, 17));
    LbShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    createList();
    LbSummary = styledLabel(this, QStringLiteral("LbSummary"), QRect(8, 424, 744, 17));
    LbSummary->setText(QString::fromUtf8("Übersicht"));
    MeSummary = addControl<QTextEdit>(this, QStringLiteral("MeSummary"), QRect(8, 442, 744, 170));
    MeSummary->setReadOnly(true);
    MeSummary->setAcceptRichText(false);
    MeSummary->setFont(smallSansFont());

    wireHover(this, ImClose);
    wireHover(this, BtFolder);
    connect(ImClose, &PictureControl::clicked, this, &TLibrary::ImCloseClick);
    connect(BtFolder, &PictureControl::clicked, this, &TLibrary::BtFolderClick);
    // Every keystroke filters the table again, at once.
    connect(EdSearch, &QLineEdit::textChanged, this, &TLibrary::applySearch);
    // Choosing a folder narrows the table to it (empty for "Alle Charaktere"), then applySearch
    // updates the count, the no-matches note and the selection.
    connect(LiFolders, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        m_table->setFolder(item ? item->data(0, kFolderRole).toString() : QString());
        applySearch();
    });

    m_watcher = new QFileSystemWatcher(this);
    m_rescanTimer = new QTimer(this);
    m_rescanTimer->setSingleShot(true);
    m_rescanTimer->setInterval(kRescanDelayMs);
    connect(m_rescanTimer, &QTimer::timeout, this, &TLibrary::rescan);
    // Both kinds of report only restart the timer; the work happens in rescan.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_rescanTimer, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_rescanTimer, qOverload<>(&QTimer::start));

    // Builds a named action. The object name equals the text, so contextMenuEvent can find the
    // action again with findChildren. WidgetWithChildrenShortcut makes the key work only while the
    // focus is inside owner. Each trigger runs the slot through runGuarded.
    const auto action = [this](const QString &text, QKeySequence key, void (TLibrary::*slot)(), QWidget *owner) {
        auto *a = new QAction(text, owner);
        a->setObjectName(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        owner->addAction(a);
        return a;
    };
    // Return and keypad Enter both open. Two actions therefore share the name "Öffnen"; the
    // context menu takes the first one found.
    action(QString::fromUtf8("Öffnen"), QKeySequence(Qt::Key_Return), &TLibrary::OpenCurrent, LiCharacters);
    action(QString::fromUtf8("Öffnen"), QKeySequence(Qt::Key_Enter), &TLibrary::OpenCurrent, LiCharacters);
    action(QStringLiteral("Duplizieren"), QKeySequence(Qt::CTRL | Qt::Key_D), &TLibrary::DuplicateCurrent, this);
    action(QStringLiteral("Umbenennen ..."), QKeySequence(Qt::Key_F2), &TLibrary::RenameCurrent, this);
    action(QStringLiteral("Neuer Ordner ..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &TLibrary::NewFolder,
           this);
    // Bound to the table only, so Delete in the search box still deletes text.
    action(QStringLiteral("In den Papierkorb ..."), QKeySequence(Qt::Key_Delete), &TLibrary::TrashCurrent,
           LiCharacters);
    action(QStringLiteral("Favorit an/aus"), QKeySequence(Qt::CTRL | Qt::Key_P), &TLibrary::ToggleFavourite, this);
    // Ctrl+F focuses the search and selects its text, so typing replaces the old query. The action
    // has no name, so the context menu never lists it.
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] {
        EdSearch->setFocus(Qt::ShortcutFocusReason);
        EdSearch->selectAll();
    });
    addAction(find);
}

// Rows are a fixed 17 pixels high. There is single selection, because every action works on one
// current row. The table is sorted newest first by the changed column at the start. Rows can be
// dragged out, but the table accepts no drops.
void TLibrary::createList()
{
    LiCharacters = addControl<QTableView>(this, QStringLiteral("LiCharacters"), QRect(186, 96, 566, 322));
    m_table = new LibraryTable(this);
    LiCharacters->setModel(m_table);
    LiCharacters->setItemDelegate(new Marks(m_table, LiCharacters));
    LiCharacters->verticalHeader()->hide();
    LiCharacters->verticalHeader()->setDefaultSectionSize(17);
    LiCharacters->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LiCharacters->horizontalHeader()->setFont(smallSansFont());
    LiCharacters->horizontalHeader()->setHighlightSections(false);
    LiCharacters->horizontalHeader()->setStretchLastSection(true);
    LiCharacters->setFont(smallSansFont());
    LiCharacters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LiCharacters->setSelectionBehavior(QAbstractItemView::SelectRows);
    LiCharacters->setSelectionMode(QAbstractItemView::SingleSelection);
    LiCharacters->setWordWrap(false);
    LiCharacters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LiCharacters->setTextElideMode(Qt::ElideRight);
    LiCharacters->setSortingEnabled(true);
    LiCharacters->horizontalHeader()->setSortIndicator(LibraryTable::ChangedColumn, Qt::DescendingOrder);
    LiCharacters->setDragEnabled(true);
    LiCharacters->setDragDropMode(QAbstractItemView::DragOnly);
    LiCharacters->setContextMenuPolicy(Qt::DefaultContextMenu);
    new CutTextTips(LiCharacters);
    for (int c = 0; c < LibraryTable::kColumns; ++c)
        LiCharacters->setColumnWidth(c, kColumnWidths[size_t(c)]);
    m_noMatches = new NoMatchesNote(LiCharacters);
    connect(LiCharacters, &QTableView::doubleClicked, this, [this] { runGuarded([this] { OpenCurrent(); }); });
    // The summary follows the current row and every model reset (scan, search, folder change).
    connect(LiCharacters->selectionModel(), &QItemSelectionModel::currentChanged, this, &TLibrary::showSummary);
    connect(m_table, &QAbstractItemModel::modelReset, this, &TLibrary::showSummary);
}

// Favourites are given to the table before showFolder, so the first fill already marks them.
void TLibrary::startSequence()
{
    QPalette fill = palette();
    fill.setColor(QPalette::Window, styleColor(GetStyleColor(true)));
    setPalette(fill);
    dressControls(this, {ImBackground, ImClose, BtFolder});
    placeBelowMainWindow();
    m_table->setFavourites(libraryFavourites());
    showFolder(characterFolder());
}

// An empty relative path is the root itself. Otherwise the path is joined to the root: with root
// "C:/chars" and relative "pvp/old", the result is "C:/chars/pvp/old".
QString TLibrary::absoluteFolder(const QString &relative) const
{
    return relative.isEmpty() ? m_library.root() : QDir(m_library.root()).filePath(relative);
}

// A relative root is made absolute before the scan, so the label and the watched paths are
// absolute. The order matters: the table gets the library first, then the touched marks, then the
// folder tree, which resets the folder filter to all. After that come the watches and the search,
// and the first row is selected when the table has any.
void TLibrary::showFolder(const QString &root)
{
    const QString absolute = QFileInfo(root).absoluteFilePath();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_library.scan(absolute, catalogue());
    QGuiApplication::restoreOverrideCursor();
    LbFolder->setText(QStringLiteral("Ordner: %1").arg(QDir::toNativeSeparators(absolute)));
    m_table->setLibrary(&m_library);
    markTouched();
    fillFolders();
    watchFolders();
    applySearch();
    if (m_table->rowCount() > 0)
        LiCharacters->selectRow(0);
}

// Does nothing before any folder was shown (empty root). The selected path and the chosen folder
// are copied before the scan, so both can be found again by value afterwards. The folder tree is
// rebuilt only when the folder list changed; a rebuild resets it to the root entry, which the loop
// below undoes.
void TLibrary::rescan()
{
    if (m_library.root().isEmpty())
        return;
    const LibraryEntry *current = currentEntry();
    const QString selected = current ? current->path : QString();
    const QString folder = chosenFolder();
    const QStringList foldersBefore = m_library.folders();
    m_library.scan(m_library.root(), catalogue());
    m_table->setLibrary(&m_library);
    markTouched();
    if (m_library.folders() != foldersBefore)
        fillFolders();
    // The folder chosen before stays chosen while it exists.
    for (QTreeWidgetItemIterator it(LiFolders); *it; ++it) {
        // setCurrentItem emits currentItemChanged unless the item is already current, so a
        // re-chosen folder also sets the table's folder filter. A folder that vanished leaves the
        // root entry chosen.
        if ((*it)->data(0, kFolderRole).toString() == folder) {
            LiFolders->setCurrentItem(*it);
            break;
        }
    }
    watchFolders();
    applySearch();
    selectPath(selected);
}

// The table marks the entries that touchedByLastChange reports for the scanned library.
void TLibrary::markTouched() { m_table->setTouched(touchedByLastChange(m_library)); }

QString TLibrary::chosenFolder() const
{
    const QTreeWidgetItem *item = LiFolders->currentItem();
    return item ? item->data(0, kFolderRole).toString() : QString();
}

// Signals are blocked, so clearing and choosing the top item do not run the currentItemChanged
// handler halfway through the build. That is why the folder filter is reset by hand at the end.
void TLibrary::fillFolders()
{
    const QSignalBlocker blocker(LiFolders);
    LiFolders->clear();
    auto *top = new QTreeWidgetItem(LiFolders, {kRootEntry});
    top->setData(0, kFolderRole, QString());
    QHash<QString, QTreeWidgetItem *> items;
    // Sorted, so every folder comes after its parent.
    for (const QString &folder : m_library.folders()) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        // For "a/b/c" the slash is at 3, the parent key is "a/b" and the item shows "c". A parent
        // that is not found yet falls back to the top item.
        QTreeWidgetItem *parent = slash < 0 ? top : items.value(folder.left(slash), top);
        auto *item = new QTreeWidgetItem(parent, {folder.mid(slash + 1)});
        item->setData(0, kFolderRole, folder);
        item->setToolTip(0, folder);
        items.insert(folder, item);
    }
    LiFolders->expandAll();
    LiFolders->setCurrentItem(top);
    m_table->setFolder(QString());
}

// All old watches are dropped first, so folders and files that vanished stop being watched. Beyond
// kMaxWatchedFiles entries, say 4001 files, only the root and its folders are watched.
void TLibrary::watchFolders()
{
    const QStringList watched = m_watcher->directories() + m_watcher->files();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    QStringList paths{m_library.root()};
    for (const QString &folder : m_library.folders())
        paths << absoluteFolder(folder);
    // A change inside a file that is written in place shows through the file's own watch.
    if (int(m_library.entries().size()) <= kMaxWatchedFiles) {
        for (const LibraryEntry &e : m_library.entries())
            paths << e.path;
    }
    m_watcher->addPaths(paths);
}

// Keeps the current file selected by path across the new filter. When it is no longer shown, the
// first row is taken. The label reads as shown of total, e.g. "12 von 40".
void TLibrary::applySearch()
{
    const LibraryEntry *current = currentEntry();
    const QString selected = current ? current->path : QString();
    m_table->setSearch(EdSearch->text());
    LbShown->setText(QStringLiteral("%1 von %2").arg(m_table->rowCount()).arg(m_table->totalCount()));
    m_noMatches->setShown(m_table->rowCount() == 0);
    selectPath(selected);
    if (!LiCharacters->currentIndex().isValid() && m_table->rowCount() > 0)
        LiCharacters->selectRow(0);
}

const LibraryEntry *TLibrary::currentEntry() const { return m_table->entryAt(LiCharacters->currentIndex().row()); }

// An empty path or one the table does not show (rowOf below zero) leaves the selection alone.
void TLibrary::selectPath(const QString &path)
{
    const int row = path.isEmpty() ? -1 : m_table->rowOf(path);
    if (row >= 0)
        LiCharacters->selectRow(row);
}

void TLibrary::showSummary()
{
    const LibraryEntry *entry = currentEntry();
    MeSummary->setPlainText(entry ? characterSummaryText(*entry, catalogue()) : QString());
}

// An editor already open on the file is raised. Otherwise the main window is asked to open the
// file, and on success the new editor is looked up by path. Without a main window, or when opening
// fails, nothing happens.
void TLibrary::OpenCurrent()
{
    const LibraryEntry *entry = currentEntry();
    if (!entry)
        return;
    const QString path = entry->path;
    TCharacter *editor = TCharacter::editorFor(path);
    MainWindowRequests *main = mainWindowRequests();
    if (!editor && main && main->openCharacterFile(path))
        editor = TCharacter::editorFor(path);
    if (!editor)
        return;
    editor->raise();
    editor->activateWindow();
}

// Errors only show a message. On success the library is rescanned and the result path is made
// absolute before it is selected.
void TLibrary::finish(bool ok, const QString &path, const QString &error)
{
    if (!ok) {
        Dialogs::error(error);
        return;
    }
    // At once, not when the watcher reports: the user sees the result of the action.
    rescan();
    selectPath(QFileInfo(path).absoluteFilePath());
}

void TLibrary::DuplicateCurrent()
{
    const LibraryEntry *entry = currentEntry();
    if (!entry)
        return;
    const LibraryActionResult r = duplicateCharacterFile(entry->path);
    finish(r.ok, r.path, r.error);
}

// Files without a character cannot be renamed. The question starts with the stored name converted
// by fromAnsi. A blank or cancelled answer ends the call.
void TLibrary::RenameCurrent()
{
    const LibraryEntry *entry = currentEntry();
    if (!entry || entry->foreign)
        return;
    const QString path = entry->path;
    if (TCharacter::editorFor(path)) {
        Dialogs::error(inEditorText(path));
        return;
    }
    const QString name =
        Dialogs::askText(QString::fromUtf8("Neuer Name des Charakters (auch der Dateiname wird geändert):"),
                         QStringLiteral("Umbenennen"), fromAnsi(entry->name));
    if (name.trimmed().isEmpty())
        return;
    const LibraryActionResult r = renameCharacter(path, name);
    finish(r.ok, r.path, r.error);
}

// Each file is moved on its own; a file in an editor or a failed move shows a message and the rest
// go on. Favourites are keyed by absolute path, so the mark moves from the old path to the new
// one. Only the last moved file is selected. When nothing moved, no rescan is forced.
void TLibrary::moveFiles(const QStringList &paths, const QString &folder)
{
    const QString target = absoluteFolder(folder);
    QString lastMoved;
    for (const QString &path : paths) {
        if (TCharacter::editorFor(path)) {
            Dialogs::error(inEditorText(path));
            continue;
        }
        const bool favourite = m_table->favourites().contains(QFileInfo(path).absoluteFilePath());
        const LibraryActionResult r = moveCharacterFile(path, target);
        if (!r.ok) {
            Dialogs::error(r.error);
            continue;
        }
        if (favourite) {
            setLibraryFavourite(path, false);
            setLibraryFavourite(r.path, true);
        }
        lastMoved = r.path;
    }
    m_table->setFavourites(libraryFavourites());
    if (!lastMoved.isEmpty())
        finish(true, lastMoved, {});
}

// The new folder goes inside the folder chosen in the tree, or into the root while "Alle
// Charaktere" is chosen.
void TLibrary::NewFolder()
{
    const QString name =
        Dialogs::askText(QStringLiteral("Name des neuen Ordners:"), QStringLiteral("Neuer Ordner"), {});
    if (name.trimmed().isEmpty())
        return;
    const LibraryActionResult r = createLibraryFolder(absoluteFolder(chosenFolder()), name);
    if (!r.ok) {
        Dialogs::error(r.error);
        return;
    }
    rescan();
}

// The question names the file by its relative path, plus the character's name for character files.
// The favourite mark is removed only after the trash call succeeded.
void TLibrary::TrashCurrent()
{
    const LibraryEntry *entry = currentEntry();
    if (!entry)
        return;
    const QString path = entry->path;
    if (TCharacter::editorFor(path)) {
        Dialogs::error(inEditorText(path));
        return;
    }
    const QString what = entry->foreign ? entry->relativePath()
                                        : QStringLiteral("%1 (%2)").arg(fromAnsi(entry->name), entry->relativePath());
    if (!Dialogs::askYesNo(QString::fromUtf8("„%1“ in den Papierkorb legen?").arg(what), QStringLiteral("Papierkorb")))
        return;
    const LibraryActionResult r = trashCharacterFile(path);
    if (!r.ok) {
        Dialogs::error(r.error);
        return;
    }
    setLibraryFavourite(path, false);
    m_table->setFavourites(libraryFavourites());
    rescan();
}

// The favourite state flips by path, and the row is selected again by path after the table has
// taken the new favourites.
void TLibrary::ToggleFavourite()
{
    const LibraryEntry *entry = currentEntry();
    if (!entry)
        return;
    const QString path = entry->path;
    setLibraryFavourite(path, !m_table->favourites().contains(path));
    m_table->setFavourites(libraryFavourites());
    selectPath(path);
}

// Reads the file again from disk instead of using the scanned entry. It yields nothing for files
// without a character and for refused reads; a refusal shows its message first.
std::optional<CharacterData> TLibrary::currentCharacter() const
{
    const LibraryEntry *entry = currentEntry();
    if (!entry || entry->foreign)
        return std::nullopt;
    const CharacterReadResult read = readCharacterFile(entry->path);
    if (read.refused()) {
        Dialogs::error(refusedCharacterMessage(read, entry->path));
        return std::nullopt;
    }
    return read.data;
}

void TLibrary::CopyForumPost(ForumFormat format)
{
    const std::optional<CharacterData> character = currentCharacter();
    if (!character)
        return;
    // The forum text also carries the share code of the same character.
    QGuiApplication::clipboard()->setText(
        characterForumPost(*character, catalogue(), format, makeShareCode(*character, catalogue())));
}

void TLibrary::SavePicture()
{
    if (const std::optional<CharacterData> character = currentCharacter())
        saveCharacterPicture(this, *character, catalogue());
}

// A cancelled dialog returns an empty path and changes nothing. Otherwise the choice is stored
// before the folder is scanned and shown.
void TLibrary::BtFolderClick()
{
    const QString folder = FileDialogs::chooseFolder(this, m_library.root());
    if (folder.isEmpty())
        return;
    chooseCharacterFolder(folder);
    showFolder(folder);
}

void TLibrary::ImCloseClick() { close(); }

// Action entries are found by object name, and the first match is taken. The move submenu lists
// the main folder first, then each folder. An entry is disabled when no row is current or when the
// row already lies in that folder.
void TLibrary::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    const auto entry = [&](const QString &name) {
        for (QAction *a : findChildren<QAction *>(name)) {
            addDeferredEntry(menu, a);
            return;
        }
    };
    entry(QString::fromUtf8("Öffnen"));
    entry(QStringLiteral("Duplizieren"));
    entry(QStringLiteral("Umbenennen ..."));
    QMenu *move = menu->addMenu(QStringLiteral("Verschieben nach"));
    const LibraryEntry *current = currentEntry();
    const QString path = current ? current->path : QString();
    for (const QString &folder : QStringList{QString()} + m_library.folders()) {
        // path and folder are captured by value, because the entry runs after this handler has
        // returned.
        addDeferredEntry(move, folder.isEmpty() ? kMainFolder : folder, {}, this, [this, path, folder] {
            runGuarded([&] { moveFiles({path}, folder); });
        })->setEnabled(!path.isEmpty() && (!current || current->folder() != folder));
    }
    entry(QStringLiteral("Neuer Ordner ..."));
    entry(QStringLiteral("In den Papierkorb ..."));
    entry(QStringLiteral("Favorit an/aus"));
    menu->addSeparator();
    // Forum text and picture need a readable character, so files without one disable those
    // entries.
    const bool character = current && !current->foreign;
    addDeferredEntry(menu, QStringLiteral("Als BBCode kopieren"), {}, this, [this] {
        runGuarded([this] { CopyForumPost(ForumFormat::BBCode); });
    })->setEnabled(character);
    addDeferredEntry(menu, QStringLiteral("Als Markdown kopieren"), {}, this, [this] {
        runGuarded([this] { CopyForumPost(ForumFormat::Markdown); });
    })->setEnabled(character);
    addDeferredEntry(menu, QStringLiteral("Als Bild speichern ..."), {}, this, [this] {
        runGuarded([this] { SavePicture(); });
    })->setEnabled(character);
    popupContextMenu(menu, event->globalPos());
}

// Escape clears a non-empty search and is consumed. With the search already empty, Escape goes on
// to the window.
bool TLibrary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EdSearch && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !EdSearch->text().isEmpty()) {
        EdSearch->clear();
        return true;
    }
    if (watched == LiFolders->viewport()) {
        // A drag is accepted only over a tree item and only with at least one ".fcd" file. Either
        // way the event is consumed, so the tree's own drag handling never runs.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            const bool onFolder = LiFolders->itemAt(drag->position().toPoint()) != nullptr;
            if (onFolder && !localCharacterFiles(drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::MoveAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QTreeWidgetItem *item = LiFolders->itemAt(drop->position().toPoint());
            const QStringList files = localCharacterFiles(drop->mimeData());
            if (!item || files.isEmpty())
                return true;
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
            const QString folder = item->data(0, kFolderRole).toString();
            // After the drag has ended: the moves may show message boxes.
            QTimer::singleShot(0, this, [this, files, folder] { runGuarded([&] { moveFiles(files, folder); }); });
            return true;
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}

} // namespace bvt
