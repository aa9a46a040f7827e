#pragma once
// The skill list window's five-column grid as a table model over catalogue rows: the model keeps
// row numbers, never copies of the cells, so filling and sorting a large catalogue stays cheap.
#include "data/Catalogue.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QString>

#include <vector>

namespace bvt {

class SkillGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;

    explicit SkillGridModel(const Catalogue &cat = catalogue(), QObject *parent = nullptr);

    // The SkillTable column shown in a grid column: name, class, attribute, type, chapter
    // (the attribute stands before the type).
    static int sourceColumn(int gridColumn);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows the given catalogue rows in this order. The grid keeps at least one row: with no rows it
    // shows one empty row.
    void setRows(std::vector<int> rows);
    // Every catalogue row in catalogue order.
    void showAllRows();
    // The catalogue row shown in a grid row; -1 for the empty row.
    int catalogueRow(int gridRow) const;
    // The bytes of a cell; empty for the empty row.
    QByteArrayView cellBytes(int gridRow, int gridColumn) const;
    const std::vector<int> &rows() const { return m_rows; }
    // The number of catalogue rows shown (0 while only the empty row stands).
    int passingRowCount() const;

    // Orders the rows ascending by their sort texts (sortRowsForColumn). Every call sorts ascending.
    void sortByColumn(int gridColumn);

private:
    const Catalogue &m_catalogue;
    std::vector<int> m_rows{-1};
};

// The count of rows shown for the user: "12 von 100" (German digit grouping: "1.500 von 100.000").
QString shownCountText(int shown, int total);

// The sort text of a row for a grid column: that column's cell, "@", then the five cells in grid
// order, each followed by CR LF. Rows equal in the sort column thus order by their whole row text.
QString gridSortText(const Catalogue &cat, int catalogueRow, int gridColumn);
// The comparison of sort texts: locale-aware and blind to letter case. German rules, since every
// text of the catalogue is German, so the order does not depend on the machine's locale settings.
QCollator gridCollator();

// Two ways to the same order. Comparing the texts is the faster one here: the collator's comparison
// stops at the first difference and skips equal beginnings, while a sort key has to encode every
// character of the long sort text (see bench_browsing).
enum class CollationMethod { CompareTexts, SortKeys };
// The rows ordered ascending by their sort texts for a grid column; equal sort texts keep their order.
std::vector<int> sortRowsForColumn(const Catalogue &cat, std::vector<int> rows, int gridColumn,
                                   CollationMethod method = CollationMethod::CompareTexts);

} // namespace bvt
