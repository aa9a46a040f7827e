/*
 * Presents catalogue rows in a five-column table model that stores only catalogue row numbers and
 * reads each cell's bytes from the catalogue when a view asks. setRows, showAllRows and
 * sortByColumn all replace the row list through one model reset. When no row passes, the list
 * holds a single -1, which the grid shows as one empty row. Sorting builds one text per row,
 * orders row positions by those texts with a German, case-blind collator, and then maps the
 * positions back to catalogue rows.
 */
#include "browsing/core/SkillGridModel.h"

#include "platform/core/TextCodec.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <array>
#include <numeric>

namespace bvt {

namespace {

// Indexed by grid column; sourceColumn does no bounds check, so callers pass 0 to kColumns - 1.
constexpr std::array<int, SkillGridModel::kColumns> kSourceColumns = {
    Catalogue::Name, Catalogue::Class, Catalogue::Attribute, Catalogue::Type, Catalogue::Chapter};

} // namespace

SkillGridModel::SkillGridModel(const Catalogue &cat, QObject *parent) : QAbstractTableModel(parent), m_catalogue(cat) {}

int SkillGridModel::sourceColumn(int gridColumn) { return kSourceColumns[size_t(gridColumn)]; }

int SkillGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int SkillGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SkillGridModel::data(const QModelIndex &index, int role) const
{
    // Every other role yields an empty variant, so views get no alignment, font or tooltip data
    // from this model.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return fromAnsi(cellBytes(index.row(), index.column()));
}

Qt::ItemFlags SkillGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// The reset makes attached views drop their selection and read the new rows.
void SkillGridModel::setRows(std::vector<int> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The -1 placeholder keeps rowCount at least 1 for the root; passingRowCount and catalogueRow
    // treat it as no row.
    if (m_rows.empty())
        m_rows.push_back(-1);
    endResetModel();
}

void SkillGridModel::showAllRows()
{
    // For a catalogue of 3 rows this gives {0, 1, 2}; an empty catalogue ends as {-1} through
    // setRows.
    std::vector<int> all(size_t(m_catalogue.rowCount()));
    std::iota(all.begin(), all.end(), 0);
    setRows(std::move(all));
}

int SkillGridModel::passingRowCount() const
{
    // Example: {-1} counts 0 and {7} counts 1, so only a lone negative entry is taken as the empty
    // row.
    return m_rows.size() == 1 && m_rows.front() < 0 ? 0 : int(m_rows.size());
}

QString shownCountText(int shown, int total)
{
    // The locale is fixed, so grouping does not follow the machine's settings.
    const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(shown) + QStringLiteral(" von ") + german.toString(total);
}

int SkillGridModel::catalogueRow(int gridRow) const
{
    // An out-of-range grid row gives -1, the same answer as the empty row.
    return gridRow >= 0 && gridRow < int(m_rows.size()) ? m_rows[size_t(gridRow)] : -1;
}

QByteArrayView SkillGridModel::cellBytes(int gridRow, int gridColumn) const
{
    const int row = catalogueRow(gridRow);
    if (row < 0 || gridColumn < 0 || gridColumn >= kColumns)
        return {};
    return m_catalogue.cell(sourceColumn(gridColumn), row);
}

// The placeholder -1 is sorted too; gridSortText gives it empty cells, so the sorted list stays
// non-empty.
void SkillGridModel::sortByColumn(int gridColumn) { setRows(sortRowsForColumn(m_catalogue, m_rows, gridColumn)); }

QString gridSortText(const Catalogue &cat, int catalogueRow, int gridColumn)
{
    // Cells stay empty views for a negative row.
    std::array<QByteArrayView, SkillGridModel::kColumns> cells;
    if (catalogueRow >= 0)
        for (int c = 0; c < SkillGridModel::kColumns; ++c)
            cells[size_t(c)] = cat.cell(SkillGridModel::sourceColumn(c), catalogueRow);
    // The size is counted exactly: the sort cell, 1 for "@", and each cell plus 2 for CR LF. With
    // cell sizes 4, 3, 0, 2, 1 and column 0 that is 4+1 + 6+5+2+4+3 = 25 bytes.
    qsizetype size = cells[size_t(gridColumn)].size() + 1;
    for (QByteArrayView cell : cells)
        size += cell.size() + 2;
    // Uninitialized is enough because the writes below fill every byte of the counted size.
    QByteArray text(size, Qt::Uninitialized);
    char *out = text.data();
    const auto put = [&](QByteArrayView part) {
        std::copy(part.begin(), part.end(), out);
        out += part.size();
    };
    put(cells[size_t(gridColumn)]);
    put("@");
    for (QByteArrayView cell : cells) {
        put(cell);
        put("\r\n");
    }
    return fromAnsi(text);
}

std::vector<int> sortRowsForColumn(const Catalogue &cat, std::vector<int> rows, int gridColumn, CollationMethod method)
{
    const QCollator collator = gridCollator();
    // Each sort text is built once per row, not once per comparison.
    std::vector<QString> texts;
    texts.reserve(rows.size());
    for (int row : rows)
        texts.push_back(gridSortText(cat, row, gridColumn));

    // Row positions are sorted, not rows, so texts and keys stay aligned by index; stable_sort
    // keeps equal texts in input order.
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (method == CollationMethod::SortKeys) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString &text : texts)
            keys.push_back(collator.sortKey(text));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return collator.compare(texts[a], texts[b]) < 0; });
    }

    // Maps the sorted positions back to catalogue rows.
    std::vector<int> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(rows[i]);
    return sorted;
}

QCollator gridCollator()
{
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace bvt
