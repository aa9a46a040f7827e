#include "browsing/gui/mSkills.h"

#include "browsing/core/SkillGridModel.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/FilterSide.h"
#include "browsing/gui/GridColumns.h"
#include "browsing/gui/NoMatchesNote.h"
#include "browsing/gui/SkillDetailPaneView.h"
#include "app/core/WindowTracking.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Numbers.h"
#include "app/gui/ProgramWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTextEdit>

namespace bvt {

namespace {

constexpr int kHeaderTop = 88;
constexpr int kHeaderHeight = 20;
constexpr std::array<int, TSkills::kColumnCount> kHeaderLefts = {8, 163, 244, 384, 458};
constexpr std::array<int, TSkills::kColumnCount> kHeaderWidths = {156, 82, 141, 75, 99};
constexpr std::array<int, TSkills::kColumnCount> kColumnWidths = {153, 80, 139, 73, 97};
constexpr int kRowHeight = 17;
// A pass that the search starts shows the progress window only when it runs longer than this.
constexpr int kQuietPassMs = 300;

const WindowFactoryRegistration registration(ProgramWindow::SkillList, [](const QString &) { TSkills::open(); });

QComboBox *filterBox(QWidget *window, const QString &name, int left)
{
    auto *box = addControl<QComboBox>(window, name, QRect(left, 64, 137, 21));
    box->setFont(smallSansFont());
    return box;
}

QLabel *label(QWidget *window, const QString &name, const QRect &geometry)
{
    return addControl<QLabel>(window, name, geometry);
}

} // namespace

TSkills::TSkills(QWidget *parent)
    : SkinnedWindow(QStringLiteral("Skills"), QStringLiteral("Brevant - Fertigkeitenliste"), QSize(585, 649),
                    WindowMagnet::Glue::Off, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    createControls();
    try {
        startSequence();
    } catch (...) {
        // A window that failed to open is not open: the main window must not keep refusing for it.
        m_progress->hide();
        if (WindowTracking *tracking = windowTracking())
            tracking->SetSkillsOpen(false);
        throw;
    }
    enterWindow(typeid(TSkills), this);
}

TSkills::~TSkills() { leaveWindow(typeid(TSkills), this); }

TSkills *TSkills::open()
{
    TSkills *window = nullptr;
    runGuarded([&] { window = new TSkills; });
    return window;
}

void TSkills::createControls()
{
    ImBackground = background();
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(552, 8, 22, 22));
    LbStatus = label(this, QStringLiteral("LbStatus"), QRect(8, 48, 225, 14));
    LbInfo = label(this, QStringLiteral("LbInfo"), QRect(440, 48, 129, 14));
    CoClass = filterBox(this, QStringLiteral("CoClass"), 8);
    CoAttribute = filterBox(this, QStringLiteral("CoAttribute"), 152);
    CoType = filterBox(this, QStringLiteral("CoType"), 296);
    CoUnit = filterBox(this, QStringLiteral("CoUnit"), 440);
    EdSearch = addControl<QLineEdit>(this, QStringLiteral("EdSearch"), QRect(240, 44, 192, 19));
    LbCount = label(this, QStringLiteral("LbCount"), QRect(377, 620, 200, 16));
    LbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < kColumnCount; ++i)
        m_columnButtons[size_t(i)] =
            addPicture(QStringLiteral("BtCol") + QString::number(i + 1),
                       QRect(kHeaderLefts[size_t(i)], kHeaderTop, kHeaderWidths[size_t(i)], kHeaderHeight));
    BtCol1 = m_columnButtons[0];
    BtCol2 = m_columnButtons[1];
    BtCol3 = m_columnButtons[2];
    BtCol4 = m_columnButtons[3];
    BtCol5 = m_columnButtons[4];
    createGrid();
    m_columns = new GridColumns(StringGrid, {m_columnButtons.begin(), m_columnButtons.end()},
                                {kColumnWidths.begin(), kColumnWidths.end()}, this);
    ImBottom = addPicture(QStringLiteral("ImBottom"), QRect(9, 545, 65, 65));
    ImBottom->setCentered(true);
    MeBottom = new QTextEdit(this);
    MeBottom->setObjectName(QStringLiteral("MeBottom"));
    MeBottom->setGeometry(80, 544, 497, 66);
    MeBottom->setReadOnly(true);
    MeBottom->setFont(smallSansFont());
    MeBottom->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MeBottom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pane shows the arrow cursor over ImBottom and opens the skill's page when it is clicked.
    FilterSide::Controls side;
    side.classBox = CoClass;
    side.typeBox = CoType;
    side.attributeBox = CoAttribute;
    side.chapterBox = CoUnit;
    side.search = EdSearch;
    side.list = StringGrid;
    side.picture = ImBottom;
    side.description = MeBottom;
    side.pane = DetailPane::Bottom;
    side.paneErrors = SkillDetailPaneView::ErrorMode::Report;
    m_side = new FilterSide(this, side);
    m_filters = m_side->boxes();
    m_progress = new ProgressWindow(this);

    nameControls();
    wireHover(this, ImClose);
    connect(ImClose, &PictureControl::clicked, this, &TSkills::ImCloseClick);
    for (int i = 0; i < kColumnCount; ++i)
        connect(m_columnButtons[size_t(i)], &PictureControl::clicked, this, [this, i] { BtColClick(i + 1); });
    connect(m_side, &FilterSide::changed, this, &TSkills::ApplyFilters);
    connect(m_side, &FilterSide::searchChanged, this, &TSkills::ApplySearch);
    // Ctrl+F: to the search box.
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        EdSearch->setFocus(Qt::ShortcutFocusReason);
        EdSearch->selectAll();
    });
    addAction(find);
}

void TSkills::nameControls()
{
    const QString headers[kColumnCount] = {QStringLiteral("Name"), QStringLiteral("Klasse"), QStringLiteral("Attribut"),
                                           QStringLiteral("Art"), QStringLiteral("Kapitel")};
    for (int i = 0; i < kColumnCount; ++i)
        m_columnButtons[size_t(i)]->makeButton(QStringLiteral("Nach %1 sortieren").arg(headers[i]));
    ImBottom->makeButton(QString::fromUtf8("Seite der Fertigkeit öffnen"));
    ImClose->makeButton(QString::fromUtf8("Schließen"), QKeySequence(Qt::Key_Escape));
    setControlName(CoClass, QStringLiteral("Klasse"));
    setControlName(CoAttribute, QStringLiteral("Attribut"));
    setControlName(CoType, QStringLiteral("Art"));
    setControlName(CoUnit, QStringLiteral("Kapitel"));
    setControlName(EdSearch, QStringLiteral("Suchen"));
    setControlName(StringGrid, QStringLiteral("Fertigkeiten"));
    setControlName(MeBottom, QStringLiteral("Beschreibung"));
    // The search leads to the grid, the grid to its column headers.
    chainTabs({CoClass, CoAttribute, CoType, CoUnit, EdSearch, StringGrid, BtCol1, BtCol2, BtCol3, BtCol4, BtCol5,
               ImBottom, MeBottom, ImClose});
}

void TSkills::keyPressEvent(QKeyEvent *event)
{
    // An Esc the focused box left alone (the filter and search boxes reset themselves with it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    SkinnedWindow::keyPressEvent(event);
}

void TSkills::createGrid()
{
    StringGrid = new QTableView(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setGeometry(8, 107, 569, 430);
    m_grid = new SkillGridModel(catalogue(), this);
    StringGrid->setModel(m_grid);
    StringGrid->horizontalHeader()->hide();
    QHeaderView *rows = StringGrid->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid->setWordWrap(false);
    StringGrid->setTextElideMode(Qt::ElideNone);
    StringGrid->setCornerButtonEnabled(false);
    // Tab leaves the grid for the next control; the arrow keys walk its cells.
    StringGrid->setTabKeyNavigation(false);
    applyColumnWidths();
    // Refilling the rows resets the header sections; the widths are put back each time.
    connect(m_grid, &QAbstractItemModel::modelReset, this, &TSkills::applyColumnWidths);
    connect(StringGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TSkills::StringGridSelectCell);
    new CutTextTips(StringGrid);
}

void TSkills::applyColumnWidths()
{
    // The user's widths once the columns can be resized, the starting widths before.
    if (m_columns) {
        m_columns->applyWidths();
        return;
    }
    for (int c = 0; c < kColumnCount; ++c)
        StringGrid->setColumnWidth(c, kColumnWidths[size_t(c)]);
}

void TSkills::startSequence()
{
    if (WindowTracking *tracking = windowTracking())
        tracking->SetSkillsOpen(true);
    dressControls(this, {ImBackground, ImClose, ImBottom});
    ApplyStyleFont(LbStatus);
    ApplyStyleFont(LbInfo);
    ApplyStyleFont(LbCount);
    SelectSortColumn(1, false);
    placeBelowMainWindow();
    m_filters->resetToNoFilterTexts();
    LbInfo->setText(fromAnsi(GetText("SkillSource")));
    LbInfo->adjustSize();
    LbStatus->setText(fromAnsi(GetText("SkillDatabase")) + QStringLiteral(": 0"));
    beginProgress("LoadingSkilllist");
    fillGrid();
    m_filters->fillInitialEntries(catalogue());
    showCatalogueSize();
    showShownCount();
    // The list starts in the grid: arrow keys walk the skills and Esc closes the window, whatever
    // order the controls were made in (in a filter box Esc would reset the filters instead). No
    // cell becomes current by that, so the pane stays empty until the user picks a skill.
    StringGrid->setCurrentIndex(QModelIndex());
    StringGrid->setFocus(Qt::OtherFocusReason);
    endProgress();
}

void TSkills::fillGrid()
{
    // The model shows catalogue rows by number; the rows are collected with the progress running
    // and handed over at once (the window is not on screen yet while it starts).
    const int count = catalogue().rowCount();
    std::vector<int> rows;
    rows.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        rows.push_back(r);
        m_progress->setPosition(percentOf(r + 1, count));
        m_events.serviceIfDue();
    }
    m_grid->setRows(std::move(rows));
}

void TSkills::beginProgress(QByteArrayView textKey)
{
    m_progress->setPosition(0);
    m_progress->setText(fromAnsi(GetText(textKey)));
    m_progress->setCaption(fromAnsi(GetText("PleaseWait")));
    m_progress->show();
    m_events.serviceNow();
}

void TSkills::endProgress()
{
    m_progress->setPosition(100);
    m_progress->hide();
    show();
    raise();
    activateWindow();
    m_events.serviceNow();
}

void TSkills::showShownCount()
{
    const int shown = m_grid->passingRowCount();
    LbCount->setText(shownCountText(shown, catalogue().rowCount()));
    // The grid keeps its one empty row; the note stands in its place.
    StringGrid->setRowHidden(0, shown == 0);
    m_side->showMatches(shown == 0);
}

void TSkills::showCatalogueSize()
{
    LbStatus->setText(fromAnsi(GetText("SkillDatabase")) + QStringLiteral(": ")
                      + QString::number(catalogue().rowCount()));
}

void TSkills::SelectSortColumn(int column, bool sort)
{
    for (int i = 0; i < kColumnCount; ++i)
        LoadSkinImage(this, m_columnButtons[size_t(i)], nullptr, i + 1 == column);
    m_sortColumn = column;
    if (sort)
        m_grid->sortByColumn(column - 1);
}

void TSkills::ApplyFilters(bool refillAttributes) { runPass(refillAttributes, false); }

void TSkills::ApplySearch() { runPass(false, true); }

void TSkills::runPass(bool refillAttributes, bool quiet)
{
    // A pass that gives way returns without touching anything.
    const auto superseded = m_side->beginPass();

    // A keystroke in the search box keeps the rows on screen until the new ones are ready.
    bool progressShown = !quiet;
    QElapsedTimer running;
    running.start();
    if (progressShown) {
        beginProgress("Filtering");
        if (superseded())
            return;
    }
    if (refillAttributes)
        m_side->refillAttributes();
    if (!quiet)
        m_grid->setRows({});

    PassHooks hooks;
    hooks.progress = [&](int percent) {
        if (!progressShown && running.elapsed() >= kQuietPassMs) {
            progressShown = true;
            beginProgress("Filtering");
        }
        if (progressShown)
            m_progress->setPosition(percent);
        m_events.serviceIfDue();
    };
    hooks.abandoned = superseded;
    std::optional<std::vector<int>> rows = passingRows(catalogue(), m_filters->texts(), hooks);
    if (!rows)
        return;
    m_grid->setRows(std::move(*rows));
    SelectSortColumn(1, false);
    showCatalogueSize();
    showShownCount();
    // An earlier pass that this one overtook may have left its progress window up.
    if (progressShown || m_progress->isVisible())
        endProgress();
}

bool TSkills::fillingAttributes() const { return m_filters->fillingAttributes(); }

int TSkills::bottomSkillNumber() const { return m_side->pane()->skillNumber(); }

SkillDetailPaneView *TSkills::bottomPane() const { return m_side->pane(); }

NoMatchesNote *TSkills::noMatchesNote() const { return m_side->noMatches(); }

void TSkills::BtColClick(int column) { SelectSortColumn(column, true); }

void TSkills::StringGridSelectCell(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    const QByteArray name = m_grid->cellBytes(current.row(), 0).toByteArray();
    // The selection stands whatever happens to the pane; its errors go to the error display.
    runGuarded([&] { m_side->pane()->ShowSkillDetails(name); });
}

void TSkills::ImCloseClick() { close(); }

void TSkills::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        // A pass still running gives way and leaves the emptied grid alone.
        m_side->stopPasses();
        m_progress->hide();
        m_grid->setRows({});
        if (WindowTracking *tracking = windowTracking())
            tracking->SetSkillsOpen(false);
    }
    SkinnedWindow::closeEvent(event);
}

} // namespace bvt
