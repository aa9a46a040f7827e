/*
 * Builds and runs the changes window. A single TChanges, registered with the window factory, lays
 * out fixed-position controls, reads the kept earlier skill list, compares it with the current
 * catalogue and hands the result to a CatalogueChangeList shown in LiChanges. The constructor runs
 * createControls and then startSequence, which loads the pictures, fills the filter boxes,
 * compares, selects the first row and lists the touched characters. Selecting a row fills the
 * skill label, the column grid LiColumns and both description boxes. FilterSide reports box
 * changes to ApplyFilters, which narrows the list and reselects its first row, and BtOpen opens or
 * raises the editor of a listed character.
 */
#include "changes/gui/mChanges.h"

#include "changes/core/CatalogueChangeList.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/FilterSide.h"
#include "browsing/gui/SkillDetailPaneView.h"
#include "characters/gui/mCharacter.h"
#include "app/core/RecentFiles.h"
#include "network/core/Transfer.h"
#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "platform/core/FileName.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/PreviousCatalogue.h"
#include "data/RunState.h"
#include "app/gui/ProgramWindows.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace bvt {

namespace {

// The factory's string argument is ignored; each request goes to open(), which either raises the
// existing window or creates one.
const WindowFactoryRegistration registration(ProgramWindow::CatalogueChanges,
                                             [](const QString &) { TChanges::open(); });

// Row height of both grids, fixed by setupTable.
constexpr int kRowHeight = 17;
// The first five rectangles are the picture headers above LiChanges, and their widths also set its
// column widths (70+50+150+130+169 = 569, the grid's width). The last three sit above LiColumns.
constexpr std::array<QRect, TChanges::kHeaderCount> kHeaders = {
    QRect(8, 88, 70, 20),    QRect(78, 88, 50, 20),  QRect(128, 88, 150, 20),  QRect(278, 88, 130, 20),
    QRect(408, 88, 169, 20), QRect(8, 351, 112, 18), QRect(120, 351, 234, 18), QRect(354, 351, 223, 18)};
// Caption, earlier text, arrow, later text.
constexpr std::array<int, 4> kColumnGridWidths = {112, 216, 18, 216};

const QString kArrow = QString::fromUtf8("→");

// The kind of a change in its colour: added green, removed red, changed as the text.
class KindColours final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The colour is chosen by comparing the displayed text with changeKindText, so it follows
    // those strings; bold applies to every kind cell, including changed ones.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != CatalogueChangeList::KindColumn)
            return;
        const QString kind = index.data().toString();
        if (kind == changeKindText(SkillChange::Kind::Added))
            option->palette.setColor(QPalette::Text, QColor(0, 128, 0));
        else if (kind == changeKindText(SkillChange::Kind::Removed))
            option->palette.setColor(QPalette::Text, QColor(176, 0, 0));
        option->font.setBold(true);
    }
};

QLabel *styledLabel(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *label = addControl<QLabel>(window, name, geometry);
    ApplyStyleFont(label);
    return label;
}

// The built-in headers are hidden because picture headers replace them; lowering the minimum
// section size lets the fixed 17-pixel rows stay at 17 even when the style's minimum is larger.
void setupTable(QAbstractItemView *view, QHeaderView *rows, QHeaderView *columns)
{
    columns->hide();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    view->setFont(smallSansFont());
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
}

QString summary(const CatalogueComparison &comparison)
{
    // An empty comparison gets its own sentence instead of three zero counts.
    if (comparison.empty())
        return QString::fromUtf8("Keine Änderungen an den Fertigkeiten");
    return QString::fromUtf8("Änderungen: %1 neu, %2 entfernt, %3 geändert")
        .arg(comparison.added)
        .arg(comparison.removed)
        .arg(comparison.changed);
}

} // namespace

TChanges::TChanges(QWidget *parent)
    : SkinnedWindow(QStringLiteral("Changes"), QString::fromUtf8("Brevant - Katalogänderungen"), QSize(585, 649),
                    WindowMagnet::Glue::Off, parent)
{
    // The window frees itself on close; the destructor then removes it from the window registry.
    setAttribute(Qt::WA_DeleteOnClose);
    createControls();
    startSequence();
    // Registration comes only after startSequence succeeds; if startSequence throws, the
    // constructor fails, the destructor never runs, and leaveWindow is never called for an
    // unregistered window.
    enterWindow(typeid(TChanges), this);
}

TChanges::~TChanges() { leaveWindow(typeid(TChanges), this); }

TChanges *TChanges::open()
{
    if (TChanges *open = theWindow<TChanges>()) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    TChanges *window = nullptr;
    // If construction throws, window stays null, which is the null open() promises on error; the
    // seen-marking below runs only once a window exists and is shown.
    runGuarded([&] {
        // The unique_ptr owns the window until show() returns; after release, WA_DeleteOnClose
        // frees it.
        std::unique_ptr<TChanges> created(new TChanges);
        created->show();
        window = created.release();
        // Looked at: the main window's marker stops announcing these changes.
        markPreviousCatalogueSeen();
        if (MainWindowRequests *main = mainWindowRequests())
            main->showChangesMarker();
    });
    return window;
}

void TChanges::createControls()
{
    ImBackground = background();
    // Where the design lacks a picture, the window keeps the style's background colour.
    setAutoFillBackground(true);
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(552, 8, 22, 22));
    LbStatus = styledLabel(this, QStringLiteral("LbStatus"), QRect(8, 46, 420, 17));
    LbShown = styledLabel(this, QStringLiteral("LbShown"), QRect(440, 46, 129, 17));
    LbShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The four boxes sit 144 pixels apart (left 8, 152, 296, 440), each 137 wide, in one row.
    const auto filterBox = [this](const char *name, int left) {
        auto *box = addControl<QComboBox>(this, QLatin1String(name), QRect(left, 64, 137, 21));
        box->setFont(smallSansFont());
        return box;
    };
    CoClass = filterBox("CoClass", 8);
    CoAttribute = filterBox("CoAttribute", 152);
    CoType = filterBox("CoType", 296);
    CoUnit = filterBox("CoUnit", 440);
    // FilterSide drives the boxes with the skill list's rules; CoUnit serves as the chapter box.
    FilterSide::Controls side;
    side.classBox = CoClass;
    side.typeBox = CoType;
    side.attributeBox = CoAttribute;
    side.chapterBox = CoUnit;
    m_side = new FilterSide(this, side);
    // m_filters is borrowed from m_side and is used to fill, reset and read the box texts.
    m_filters = m_side->boxes();
    // The pictures are named ImCol1 to ImCol8, in the order of kHeaders.
    for (int i = 0; i < kHeaderCount; ++i)
        ImCol[size_t(i)] = addPicture(QStringLiteral("ImCol") + QString::number(i + 1), kHeaders[size_t(i)]);
    createChangeGrid();

    LbSkill = styledLabel(this, QStringLiteral("LbSkill"), QRect(8, 332, 561, 17));
    createColumnGrid();
    LbBefore = styledLabel(this, QStringLiteral("LbBefore"), QRect(8, 454, 200, 17));
    LbBefore->setText(QStringLiteral("Beschreibung vorher"));
    LbAfter = styledLabel(this, QStringLiteral("LbAfter"), QRect(297, 454, 200, 17));
    LbAfter->setText(QStringLiteral("Beschreibung jetzt"));
    MeBefore = createDescriptionBox(QStringLiteral("MeBefore"), QRect(8, 472, 280, 76));
    MeAfter = createDescriptionBox(QStringLiteral("MeAfter"), QRect(297, 472, 280, 76));

    LbCharacters = styledLabel(this, QStringLiteral("LbCharacters"), QRect(8, 551, 457, 17));
    LbCharacters->setText(QString::fromUtf8("Zuletzt geöffnete Charaktere mit geänderten Fertigkeiten"));
    LiCharacters = addControl<QListWidget>(this, QStringLiteral("LiCharacters"), QRect(8, 570, 457, 71));
    LiCharacters->setFont(smallSansFont());
    BtOpen = addPicture(QStringLiteral("BtOpen"), QRect(472, 570, 105, 25));

    // Must follow control creation: nameControls uses every control, and it reuses label texts as
    // control names.
    nameControls();
    wireHover(this, ImClose);
    wireHover(this, BtOpen);
    connect(ImClose, &PictureControl::clicked, this, &TChanges::ImCloseClick);
    connect(BtOpen, &PictureControl::clicked, this, &TChanges::BtOpenClick);
    connect(LiCharacters, &QListWidget::itemDoubleClicked, this, &TChanges::BtOpenClick);
    connect(m_side, &FilterSide::changed, this, &TChanges::ApplyFilters);
}

void TChanges::nameControls()
{
    // Same order as kHeaders and ImCol: five list headers, then three column-grid headers.
    const char *const headers[kHeaderCount] = {"Änderung",          "Nummer", "Name",   "Klasse",
                                               "Geänderte Spalten", "Spalte", "Vorher", "Jetzt"};
    for (int i = 0; i < kHeaderCount; ++i)
        ImCol[size_t(i)]->setPictureName(QStringLiteral("Spaltenkopf ") + QString::fromUtf8(headers[i]));
    setControlName(CoClass, QStringLiteral("Klasse"));
    setControlName(CoAttribute, QStringLiteral("Attribut"));
    setControlName(CoType, QStringLiteral("Art"));
    setControlName(CoUnit, QStringLiteral("Kapitel"));
    setControlName(LiChanges, QString::fromUtf8("Geänderte Fertigkeiten"));
    setControlName(LiColumns, QString::fromUtf8("Geänderte Spalten"));
    setControlName(MeBefore, LbBefore->text());
    setControlName(MeAfter, LbAfter->text());
    setControlName(LiCharacters, LbCharacters->text());
    // Return triggers BtOpen and Escape triggers ImClose.
    BtOpen->makeButton(QString::fromUtf8("Charakter öffnen"), QKeySequence(Qt::Key_Return));
    ImClose->makeButton(QString::fromUtf8("Schließen"), QKeySequence(Qt::Key_Escape));
    // Tab leaves a grid for the next control; the arrow keys walk its cells.
    LiChanges->setTabKeyNavigation(false);
    LiColumns->setTabKeyNavigation(false);
    chainTabs(
        {CoClass, CoAttribute, CoType, CoUnit, LiChanges, LiColumns, MeBefore, MeAfter, LiCharacters, BtOpen, ImClose});
}

void TChanges::keyPressEvent(QKeyEvent *event)
{
    // Only a bare key or a keypad key is handled here, so keypad Enter counts like Return; any
    // other modifier goes to the base class.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        SkinnedWindow::keyPressEvent(event);
        return;
    }
    // Keys the focused control left alone: Esc closes (the filter boxes reset themselves with it),
    // Return in the list of characters opens the chosen one.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    // Return opens a character only when the character list has focus, so Return in other controls
    // keeps its normal meaning.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && LiCharacters->hasFocus()) {
        event->accept();
        BtOpenClick();
        return;
    }
    SkinnedWindow::keyPressEvent(event);
}

void TChanges::createChangeGrid()
{
    LiChanges = addControl<QTableView>(this, QStringLiteral("LiChanges"), QRect(8, 107, 569, 216));
    m_changes = new CatalogueChangeList(this);
    LiChanges->setModel(m_changes);
    setupTable(LiChanges, LiChanges->verticalHeader(), LiChanges->horizontalHeader());
    LiChanges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LiChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    LiChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate and the tips object below are parented to the grid and freed with it.
    LiChanges->setItemDelegate(new KindColours(LiChanges));
    LiChanges->setWordWrap(false);
    new CutTextTips(LiChanges);
    // Column widths are reapplied after every model reset, and both setComparison and applyFilter
    // reset the model.
    const auto widths = [this] {
        for (int c = 0; c < kListColumns; ++c)
            LiChanges->setColumnWidth(c, kHeaders[size_t(c)].width());
    };
    widths();
    connect(m_changes, &QAbstractItemModel::modelReset, this, widths);
    // The current row, not the selection, drives the detail area, so keyboard movement also
    // updates it.
    connect(LiChanges->selectionModel(), &QItemSelectionModel::currentChanged, this, &TChanges::LiChangesSelect);
}

void TChanges::createColumnGrid()
{
    LiColumns = addControl<QTableWidget>(this, QStringLiteral("LiColumns"), QRect(8, 369, 569, 83));
    // Four columns: caption, earlier text, arrow, later text.
    LiColumns->setColumnCount(int(kColumnGridWidths.size()));
    setupTable(LiColumns, LiColumns->verticalHeader(), LiColumns->horizontalHeader());
    // Display only; nothing in the column grid can be selected.
    LiColumns->setSelectionMode(QAbstractItemView::NoSelection);
    for (int c = 0; c < int(kColumnGridWidths.size()); ++c)
        LiColumns->setColumnWidth(c, kColumnGridWidths[size_t(c)]);
}

QTextEdit *TChanges::createDescriptionBox(const QString &name, const QRect &geometry)
{
    auto *box = addControl<QTextEdit>(this, name, geometry);
    box->setReadOnly(true);
    box->setFont(smallSansFont());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

void TChanges::startSequence()
{
    QPalette fill = palette();
    fill.setColor(QPalette::Window, styleColor(GetStyleColor(true)));
    setPalette(fill);
    dressControls(this, {ImBackground, ImClose, BtOpen});
    for (PictureControl *header : ImCol)
        LoadSkinImage(this, header, nullptr, false);
    placeBelowMainWindow();
    // The boxes are filled from the current catalogue and cleared before compare, so the full list
    // shown at first matches empty boxes.
    m_filters->fillInitialEntries(catalogue());
    m_filters->resetToNoFilterTexts();
    compare();
    showStatus();
    // Selecting row 0 makes it current, and the currentChanged connection shows that change below
    // the list.
    LiChanges->selectRow(0);
    // Runs after compare, since it reads the comparison and the earlier catalogue held by
    // m_changes.
    listTouchedCharacters();
}

void TChanges::compare()
{
    auto earlier = std::make_unique<Catalogue>();
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The kept list was once a download: anything larger than a download may be is no list of ours.
    const bool read = loadSkillFile(previousCataloguePath(), runState().RawMode, *earlier, &error, MaxListAnswerBytes);
    CatalogueComparison comparison;
    if (read)
        comparison = compareSkillTables(*earlier, catalogue());
    // The cursor is restored before a failed read throws, so an error never leaves the wait cursor
    // in place.
    QGuiApplication::restoreOverrideCursor();
    if (!read)
        throw FileError(previousCataloguePath(), error);
    // Ownership of the earlier catalogue moves to the list, and the current catalogue is only
    // borrowed.
    m_changes->setComparison(std::move(earlier), catalogue(), std::move(comparison));
}

void TChanges::showStatus()
{
    LbStatus->setText(summary(m_changes->comparison()));
    // Shown rows against all changes, e.g. "3 von 12" after a filter leaves 3 of 12.
    LbShown->setText(
        QStringLiteral("%1 von %2").arg(m_changes->rowCount()).arg(m_changes->comparison().changes.size()));
}

void TChanges::ApplyFilters(bool refillAttributes)
{
    if (refillAttributes)
        m_side->refillAttributes();
    m_changes->applyFilter(m_filters->texts());
    showStatus();
    // With no rows, no row can become current, so the detail area is cleared explicitly.
    if (m_changes->rowCount() > 0)
        LiChanges->selectRow(0);
    else
        showChange(nullptr);
}

// An invalid index has row -1, for which changeAt gives null and the detail area is cleared.
void TChanges::LiChangesSelect(const QModelIndex &current) { showChange(m_changes->changeAt(current.row())); }

void TChanges::showChange(const SkillChange *change)
{
    // clearContents deletes the items but keeps the row count, so the empty case also sets the
    // count to 0.
    LiColumns->clearContents();
    if (!change) {
        LbSkill->clear();
        LiColumns->setRowCount(0);
        showDescriptions(nullptr);
        return;
    }
    LbSkill->setText(
        QStringLiteral("%1 (Nr. %2): %3")
            .arg(fromAnsi(m_changes->skillName(*change)), fromAnsi(change->number), changeKindText(change->kind)));
    const std::vector<ColumnDifference> differences =
        columnDifferences(*change, m_changes->before(), m_changes->after());
    LiColumns->setRowCount(int(differences.size()));
    for (int r = 0; r < int(differences.size()); ++r) {
        const ColumnDifference &d = differences[size_t(r)];
        // An added or removed skill has only one side.
        const QString arrow = change->kind == SkillChange::Kind::Changed ? kArrow : QString();
        const QStringList cells = {columnCaption(d.column), fromAnsi(d.before), arrow, fromAnsi(d.after)};
        for (int c = 0; c < int(cells.size()); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Each cell carries its full text as a tooltip, since narrow columns cut it off.
            item->setToolTip(plainTip(cells[c]));
            if (c == 0) {
                QFont bold = LiColumns->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            LiColumns->setItem(r, c, item);
        }
    }
    showDescriptions(change);
}

void TChanges::showDescriptions(const SkillChange *change)
{
    const auto description = [](const Catalogue &cat, int row) {
        return row < 0 ? QString() : fromAnsi(cat.cell(Catalogue::Description, row));
    };
    const QString before = change ? description(m_changes->before(), change->before) : QString();
    const QString after = change ? description(m_changes->after(), change->after) : QString();
    MeBefore->setPlainText(before);
    MeAfter->setPlainText(after);
    HighlightRanges(MeBefore);
    HighlightRanges(MeAfter);
    // Only a changed description has two sides to pair; the marks are merged over the highlighting
    // applied just above.
    if (change && change->kind == SkillChange::Kind::Changed && change->columnChanged(Catalogue::Description)) {
        const ChangedRanges changed = changedValueRanges(before, after);
        markChangedRanges(MeBefore, changed.before);
        markChangedRanges(MeAfter, changed.after);
    }
}

void TChanges::listTouchedCharacters()
{
    m_touched = touchedCharacters(readRecentFiles(), m_changes->comparison(), m_changes->before());
    LiCharacters->clear();
    for (const TouchedCharacter &character : m_touched) {
        QStringList skills;
        for (const QByteArray &skill : character.skills)
            skills << fromAnsi(skill);
        auto *item =
            new QListWidgetItem(QStringLiteral("%1 (%2): %3")
                                    .arg(fromAnsi(character.name), QFileInfo(shownFileName(character.path)).fileName(),
                                         skills.join(QStringLiteral(", "))),
                                LiCharacters);
        item->setToolTip(plainTip(QDir::toNativeSeparators(shownFileName(character.path))));
    }
    // The placeholder has no flags, so it cannot become current; currentRow stays -1, and BtOpen
    // is hidden as well.
    if (m_touched.empty()) {
        auto *none = new QListWidgetItem(QString::fromUtf8("Keiner der zuletzt geöffneten Charaktere ist betroffen."),
                                         LiCharacters);
        none->setFlags(Qt::NoItemFlags);
    } else {
        LiCharacters->setCurrentRow(0);
    }
    BtOpen->setVisible(!m_touched.empty());
}

void TChanges::BtOpenClick()
{
    const int row = LiCharacters->currentRow();
    // This also rejects the placeholder row, because m_touched is empty whenever the placeholder
    // is shown.
    if (row < 0 || row >= int(m_touched.size()))
        return;
    const TouchedCharacter character = m_touched[size_t(row)];
    TCharacter *editor = TCharacter::editorFor(character.path);
    MainWindowRequests *main = mainWindowRequests();
    // An open editor is reused; otherwise the main window opens the file and the editor is looked
    // up again; if both fail, nothing happens.
    if (!editor && main && main->openCharacterFile(character.path))
        editor = TCharacter::editorFor(character.path);
    if (!editor)
        return;
    editor->markChangedSkills(character.skills);
    editor->raise();
    editor->activateWindow();
}

void TChanges::ImCloseClick() { close(); }

void markChangedRanges(QTextEdit *box, const std::vector<TextRange> &ranges)
{
    QTextCursor cursor(box->document());
    // The formats are applied inside one edit block, so they form a single document change.
    cursor.beginEditBlock();
    QTextCharFormat changed;
    changed.setBackground(
        QColor(kChangedRangeBackground.red, kChangedRangeBackground.green, kChangedRangeBackground.blue));
    changed.setFontUnderline(true);
    for (const TextRange &r : ranges) {
        // The anchor sits at the start, and KeepAnchor extends the selection to the end of the
        // range, which mergeCharFormat then formats.
        cursor.setPosition(r.start);
        cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(changed);
    }
    cursor.endEditBlock();
}

} // namespace bvt
