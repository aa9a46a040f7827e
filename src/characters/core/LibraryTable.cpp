/*
 * Presents the library index as a Qt table model. m_rows holds positions in the library's entries
 * vector, not copies of the entries. refill rebuilds it from the folder and the search, then order
 * sorts it. Because rows are positions, they must be rebuilt (setLibrary) whenever the entries
 * change. Every cell, tooltip and drag goes through entryAt, which maps a row to its entry.
 */
#include "characters/core/LibraryTable.h"

#include "characters/core/CharacterChecks.h"
#include "platform/core/TextCodec.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace bvt {

namespace {

// Indexed by the Column enum, so the order here must follow it.
const QStringList kHeaders = {QStringLiteral("Name"),  QStringLiteral("Klassen"),     QStringLiteral("Fertigkeiten"),
                              QStringLiteral("Elite"), QString::fromUtf8("Geändert"), QStringLiteral("Ordner")};
const QString kStar = QString::fromUtf8("★ ");
const QString kWarning = QString::fromUtf8("⚠ ");

QString shownName(const LibraryEntry &e)
{
    // An entry without a character has no name of its own, so its file name and the foreign mark
    // stand in.
    if (e.foreign)
        return QStringLiteral("%1 (%2)").arg(QFileInfo(e.relativePath()).fileName(), LibraryTable::kForeignText);
    return fromAnsi(e.name);
}

} // namespace

QString classesText(const LibraryEntry &entry)
{
    QStringList classes;
    for (const QByteArray &c : {entry.class1, entry.class2}) {
        // "Keine" as second class means none.
        if (!c.isEmpty() && c != kNoClass)
            classes << fromAnsi(c);
    }
    // With only one class set, no separator appears.
    return classes.join(QStringLiteral(" / "));
}

LibraryTable::LibraryTable(QObject *parent) : QAbstractTableModel(parent) {}

void LibraryTable::setLibrary(const CharacterLibrary *library)
{
    m_library = library;
    // The search's row look-ups belong to the index's catalogue.
    m_search = m_library && m_library->skillCatalogue() ? LibrarySearch(m_searchText, *m_library->skillCatalogue())
                                                        : LibrarySearch();
    refill();
}

void LibraryTable::setSearch(const QString &text)
{
    // The text is kept so that setLibrary can build the search again against another index's
    // catalogue.
    m_searchText = text;
    m_search =
        m_library && m_library->skillCatalogue() ? LibrarySearch(text, *m_library->skillCatalogue()) : LibrarySearch();
    refill();
}

void LibraryTable::setFolder(const QString &folder)
{
    m_folder = folder;
    refill();
}

void LibraryTable::setFavourites(const QSet<QString> &paths)
{
    m_favourites = paths;
    // Favourites change only the order, not which rows pass, so the rows are sorted again without
    // refilling. Every row may move, so the model is reset.
    beginResetModel();
    order();
    endResetModel();
}

void LibraryTable::setTouched(const QSet<QString> &paths)
{
    m_touched = paths;
    // Touched marks change only text and tooltips, so the rows stay and one dataChanged covers
    // every cell. With no rows, index(-1, …) would be invalid.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumns - 1));
}

bool LibraryTable::inFolder(const LibraryEntry &entry) const
{
    // The added '/' keeps folder "A" from taking in "AB": "A" and "A/B" pass, "AB" does not.
    return m_folder.isEmpty() || entry.folder() == m_folder || entry.folder().startsWith(m_folder + QLatin1Char('/'));
}

void LibraryTable::refill()
{
    beginResetModel();
    m_rows.clear();
    if (m_library) {
        const std::vector<LibraryEntry> &entries = m_library->entries();
        m_rows.reserve(entries.size());
        // Rows store int positions into entries, so a change to that vector needs a refill.
        for (int i = 0; i < int(entries.size()); ++i) {
            const LibraryEntry &e = entries[size_t(i)];
            if (inFolder(e) && m_search.matches(e))
                m_rows.push_back(i);
        }
        order();
    }
    endResetModel();
}

void LibraryTable::order()
{
    if (!m_library)
        return;
    const std::vector<LibraryEntry> &entries = m_library->entries();
    // German, case-insensitive and numeric, so "Held 2" comes before "Held 10".
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const auto compareText = [&](const QString &a, const QString &b) { return collator.compare(a, b); };
    // < 0 when a comes before b in ascending order.
    const auto compare = [&](const LibraryEntry &a, const LibraryEntry &b) -> qint64 {
        switch (m_sortColumn) {
        case NameColumn:
            return compareText(shownName(a), shownName(b));
        case ClassesColumn:
            return compareText(classesText(a), classesText(b));
        case SkillsColumn:
            // Both counts are widened before subtracting, so only the sign of the difference
            // decides.
            return qint64(a.skillCount()) - qint64(b.skillCount());
        case EliteColumn:
            return a.eliteCount - b.eliteCount;
        case FolderColumn:
            return compareText(a.folder(), b.folder());
        default:
            // Reached for ChangedColumn and any other column value: the change time decides.
            return a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0;
        }
    };
    // Favourites come first in either direction. The chosen column decides next. The relative path
    // breaks ties, always ascending, so equal rows keep a fixed order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int ia, int ib) {
        const LibraryEntry &a = entries[size_t(ia)];
        const LibraryEntry &b = entries[size_t(ib)];
        const bool favA = m_favourites.contains(a.path);
        const bool favB = m_favourites.contains(b.path);
        if (favA != favB)
            return favA;
        const qint64 c = compare(a, b);
        if (c != 0)
            return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
        return a.relativeView() < b.relativeView();
    });
}

int LibraryTable::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int LibraryTable::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

// Counts every entry of the index, whatever the folder and search let through.
int LibraryTable::totalCount() const { return m_library ? int(m_library->entries().size()) : 0; }

const LibraryEntry *LibraryTable::entryAt(int row) const
{
    // Out-of-range rows and a missing library give null, so callers need no bounds check.
    if (!m_library || row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return &m_library->entries()[size_t(m_rows[size_t(row)])];
}

int LibraryTable::rowOf(const QString &path) const
{
    // A linear scan comparing paths exactly; -1 when the path is filtered out or absent.
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (entryAt(r)->path == path)
            return r;
    }
    return -1;
}

QString LibraryTable::cellText(int row, int column) const
{
    const LibraryEntry *e = entryAt(row);
    if (!e)
        return {};
    switch (column) {
    case NameColumn: {
        QString text = shownName(*e);
        // The warning goes on first and the star in front of it, so a touched favourite reads "★ ⚠
        // Name".
        if (m_touched.contains(e->path))
            text.prepend(kWarning);
        if (m_favourites.contains(e->path))
            text.prepend(kStar);
        return text;
    }
    case ClassesColumn:
        return classesText(*e);
    case SkillsColumn:
        // A file without a character leaves its counts blank rather than showing 0.
        return e->foreign ? QString() : QString::number(e->skillCount());
    case EliteColumn:
        return e->foreign ? QString() : QString::number(e->eliteCount);
    case ChangedColumn:
        // modified holds milliseconds since the epoch.
        return QLocale(QLocale::German, QLocale::Germany)
            .toString(QDateTime::fromMSecsSinceEpoch(e->modified), QStringLiteral("dd.MM.yyyy HH:mm"));
    case FolderColumn:
        return e->folder();
    default:
        return {};
    }
}

QVariant LibraryTable::data(const QModelIndex &index, int role) const
{
    const LibraryEntry *e = entryAt(index.row());
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        // Only the name cell explains the warning; every other cell shows the file's relative
        // path.
        if (m_touched.contains(e->path) && index.column() == NameColumn)
            return kTouchedTip;
        return e->relativePath();
    case Qt::TextAlignmentRole:
        if (index.column() == SkillsColumn || index.column() == EliteColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant LibraryTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return kHeaders[section];
    return {};
}

Qt::ItemFlags LibraryTable::flags(const QModelIndex &index) const
{
    // Only real cells can be dragged.
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

void LibraryTable::sort(int column, Qt::SortOrder order)
{
    // The same rows only change order, so a layout change is signalled instead of a reset.
    Q_EMIT layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    this->order();
    Q_EMIT layoutChanged();
}

QStringList LibraryTable::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData *LibraryTable::mimeData(const QModelIndexList &indexes) const
{
    QList<QUrl> urls;
    // A selected row brings one index per column; the contains check keeps each file once, so six
    // selected cells of one row give one URL.
    for (const QModelIndex &i : indexes) {
        const LibraryEntry *e = entryAt(i.row());
        const QUrl url = e ? QUrl::fromLocalFile(e->path) : QUrl();
        if (e && !urls.contains(url))
            urls << url;
    }
    // As QAbstractItemModel::mimeData requires, the caller takes ownership of the new object.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace bvt
