#pragma once
// What the changes window shows, without its widgets: the changed skills as a table (kind, number,
// name, class, changed columns) narrowed by the four filter boxes of the skill list, each change's
// columns as earlier -> later, and the value ranges of a description that changed.
#include "browsing/core/DetailPane.h"
#include "browsing/core/SkillFilters.h"
#include "data/CatalogueChanges.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace bvt {

// "Neu", "Entfernt", "Geändert".
QString changeKindText(SkillChange::Kind kind);
// The caption of a catalogue column ("Name", "Klasse", ..., "Adrenalin").
QString columnCaption(int column);

// One column of a change: its text in the earlier and the later table (empty where the skill has
// no row there).
struct ColumnDifference {
    int column = 0;
    QByteArray before;
    QByteArray after;
    bool operator==(const ColumnDifference &) const = default;
};
// A changed skill: its changed columns. An added or removed skill: every compared column it has.
std::vector<ColumnDifference> columnDifferences(const SkillChange &change, const Catalogue &before,
                                                const Catalogue &after);

// The value ranges of two descriptions that changed: the ranges of each are paired in order, and a
// range is changed when its partner's text differs or it has none.
struct ChangedRanges {
    std::vector<TextRange> before;
    std::vector<TextRange> after;
};
ChangedRanges changedValueRanges(QStringView before, QStringView after);

class CatalogueChangeList final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum GridColumn { KindColumn = 0, NumberColumn, NameColumn, ClassColumn, ChangedColumnsColumn, kGridColumns };

    explicit CatalogueChangeList(QObject *parent = nullptr);

    // The comparison of the earlier table (kept by the list) with the later one (the catalogue of
    // the run, which outlives the list). Every change is shown.
    void setComparison(std::unique_ptr<Catalogue> before, const Catalogue &after, CatalogueComparison comparison);

    // Shows the changes whose earlier or later row passes the boxes (the match rule of the skill
    // list), so a skill that moved to another class is found under both.
    void applyFilter(const FilterTexts &boxes);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The change shown in a row; null outside the rows.
    const SkillChange *changeAt(int row) const;
    const CatalogueComparison &comparison() const { return m_comparison; }
    const Catalogue &before() const { return *m_before; }
    const Catalogue &after() const { return *m_after; }
    // The skill's name: from the later table, from the earlier one for a removed skill.
    QByteArray skillName(const SkillChange &change) const;

private:
    QString cellText(const SkillChange &change, int column) const;

    std::unique_ptr<Catalogue> m_before = std::make_unique<Catalogue>();
    const Catalogue *m_after = m_before.get();
    CatalogueComparison m_comparison;
    std::vector<int> m_shown; // places in m_comparison.changes
};

} // namespace bvt
