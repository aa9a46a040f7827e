/*
 * Builds the table model behind the changes window and the helpers the window shares with it.
 * setComparison takes ownership of the earlier catalogue, borrows the later one and fills m_shown
 * with every change index. applyFilter rebuilds m_shown, and every row lookup goes through m_shown
 * into m_comparison.changes. cellText turns one change into the five grid columns, reading cells
 * from whichever table has a row for the skill; a negative row index means the skill has no row in
 * that table.
 */
#include "changes/core/CatalogueChangeList.h"

#include "platform/core/TextCodec.h"

#include <QStringList>

namespace bvt {

namespace {

// The cell of a row, or nothing where the skill has no row.
QByteArray cellOf(const Catalogue &cat, int row, int column)
{
    // A negative row marks the table the skill has no row in, and that side becomes an empty array
    // instead of a catalogue read.
    return row < 0 ? QByteArray() : cat.cell(column, row).toByteArray();
}

QStringView rangeText(QStringView text, const TextRange &range) { return text.mid(range.start, range.length); }

} // namespace

QString changeKindText(SkillChange::Kind kind)
{
    switch (kind) {
    case SkillChange::Kind::Added:
        return QStringLiteral("Neu");
    case SkillChange::Kind::Removed:
        return QStringLiteral("Entfernt");
    case SkillChange::Kind::Changed:
        break;
    }
    // Changed breaks out of the switch to reach this line, and so does any value outside the three
    // listed.
    return QString::fromUtf8("Geändert");
}

QString columnCaption(int column)
{
    // Indexed by Catalogue column number, so the order must follow Catalogue's columns; a column
    // outside 0..kColumns-1 gets an empty caption at the return below.
    static const char *const captions[Catalogue::kColumns] = {
        "Name", "Klasse",        "Typ",       "Attribut", "Kapitel",     "Nummer",         "Beschreibung",
        "Bild", "Bildprüfsumme", "Unterhalt", "Energie",  "Aktivierung", "Wiederaufladen", "Adrenalin"};
    return column >= 0 && column < Catalogue::kColumns ? QString::fromUtf8(captions[column]) : QString();
}

std::vector<ColumnDifference> columnDifferences(const SkillChange &change, const Catalogue &before,
                                                const Catalogue &after)
{
    std::vector<ColumnDifference> out;
    // A Changed skill keeps only the columns columnChanged flags; an added or removed skill keeps
    // every compared column, with cellOf leaving the missing side empty.
    for (int column : comparedColumns())
        if (change.kind != SkillChange::Kind::Changed || change.columnChanged(column))
            out.push_back({column, cellOf(before, change.before, column), cellOf(after, change.after, column)});
    return out;
}

ChangedRanges changedValueRanges(QStringView before, QStringView after)
{
    // Ranges are paired by position. Earlier ranges "10","20" against later "10","25","5": pair 0
    // matches and is skipped, pair 1 differs so both sides are kept, and index 2 exists only
    // later, so only the after list gets it.
    const std::vector<TextRange> earlier = HighlightRanges(before);
    const std::vector<TextRange> later = HighlightRanges(after);
    ChangedRanges changed;
    for (size_t i = 0; i < std::max(earlier.size(), later.size()); ++i) {
        const bool both = i < earlier.size() && i < later.size();
        if (both && rangeText(before, earlier[i]) == rangeText(after, later[i]))
            continue;
        if (i < earlier.size())
            changed.before.push_back(earlier[i]);
        if (i < later.size())
            changed.after.push_back(later[i]);
    }
    return changed;
}

CatalogueChangeList::CatalogueChangeList(QObject *parent) : QAbstractTableModel(parent) {}

void CatalogueChangeList::setComparison(std::unique_ptr<Catalogue> before, const Catalogue &after,
                                        CatalogueComparison comparison)
{
    // The reset brackets the member swap so attached views drop their rows before the old
    // catalogue and changes are replaced.
    beginResetModel();
    m_before = std::move(before);
    // Only borrowed: the later catalogue must outlive this list, while the earlier one is owned
    // through m_before.
    m_after = &after;
    m_comparison = std::move(comparison);
    // Identity mapping, so every change is shown until applyFilter narrows it.
    m_shown.resize(m_comparison.changes.size());
    for (size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i] = int(i);
    endResetModel();
}

void CatalogueChangeList::applyFilter(const FilterTexts &boxes)
{
    const FilterMatch match(boxes);
    beginResetModel();
    m_shown.clear();
    for (size_t i = 0; i < m_comparison.changes.size(); ++i) {
        const SkillChange &change = m_comparison.changes[i];
        // A side is tested only where it has a row, so a skill that moved between classes passes
        // when either its old or its new row matches.
        if (match.filtersNothing() || (change.before >= 0 && match.passes(*m_before, change.before))
            || (change.after >= 0 && match.passes(*m_after, change.after)))
            m_shown.push_back(int(i));
    }
    endResetModel();
}

int CatalogueChangeList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int CatalogueChangeList::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kGridColumns; }

const SkillChange *CatalogueChangeList::changeAt(int row) const
{
    if (row < 0 || row >= int(m_shown.size()))
        return nullptr;
    // m_shown maps a view row to its place in m_comparison.changes.
    return &m_comparison.changes[size_t(m_shown[size_t(row)])];
}

QByteArray CatalogueChangeList::skillName(const SkillChange &change) const
{
    // The later table is preferred; a removed skill has no later row, so the earlier row supplies
    // the name.
    return change.after >= 0 ? cellOf(*m_after, change.after, Catalogue::Name)
                             : cellOf(*m_before, change.before, Catalogue::Name);
}

QString CatalogueChangeList::cellText(const SkillChange &change, int column) const
{
    switch (column) {
    case KindColumn:
        return changeKindText(change.kind);
    case NumberColumn:
        return fromAnsi(change.number);
    case NameColumn:
        return fromAnsi(skillName(change));
    case ClassColumn: {
        const QByteArray now = cellOf(*m_after, change.after, Catalogue::Class);
        const QByteArray earlier = cellOf(*m_before, change.before, Catalogue::Class);
        // Shows "earlier → later" only when the class itself changed; otherwise it shows the class
        // of whichever side exists.
        if (change.kind == SkillChange::Kind::Changed && change.columnChanged(Catalogue::Class))
            return fromAnsi(earlier) + QString::fromUtf8(" → ") + fromAnsi(now);
        return fromAnsi(change.after >= 0 ? now : earlier);
    }
    case ChangedColumnsColumn: {
        QStringList captions;
        for (int c : changedColumns(change))
            captions << columnCaption(c);
        return captions.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QVariant CatalogueChangeList::data(const QModelIndex &index, int role) const
{
    const SkillChange *change = changeAt(index.row());
    if (!change || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // The tooltip carries the same text as the cell, so text cut off in a narrow column can still
    // be read in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(*change, index.column());
    return {};
}

Qt::ItemFlags CatalogueChangeList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace bvt
