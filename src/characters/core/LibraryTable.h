#pragma once
// What the library window's list shows, without its widgets: the entries of the index that the
// search passes, as rows of name, classes, number of skills, elite skills, last change and folder,
// favourites first, then in the order of the sort column (last change, newest first, by default).
// Files without a character and characters touched by the last catalogue change carry marks.
#include "characters/core/CharacterLibrary.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>

#include <vector>

namespace bvt {

class LibraryTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ClassesColumn, SkillsColumn, EliteColumn, ChangedColumn, FolderColumn, kColumns };
    static inline const QString kForeignText = QString::fromUtf8("kein Charakter");
    static inline const QString kTouchedTip = QString::fromUtf8("Von der letzten Katalogänderung betroffen");

    explicit LibraryTable(QObject *parent = nullptr);

    // The index shown; it must outlive the table. Call again after it changed.
    void setLibrary(const CharacterLibrary *library);
    void setSearch(const QString &text);
    // Only the entries inside this folder (relative, '/'-separated) and its subfolders; empty: all.
    void setFolder(const QString &folder);
    void setFavourites(const QSet<QString> &paths);
    void setTouched(const QSet<QString> &paths);
    const QSet<QString> &favourites() const { return m_favourites; }
    bool isTouched(const LibraryEntry &entry) const { return m_touched.contains(entry.path); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The entries that the search and the folder pass (the "M" of "N von M" is the whole index).
    int totalCount() const;
    const LibraryEntry *entryAt(int row) const;
    // The row of an absolute path, or -1.
    int rowOf(const QString &path) const;
    // The text of a cell as the list shows it.
    QString cellText(int row, int column) const;

private:
    void refill();
    void order();
    bool inFolder(const LibraryEntry &entry) const;

    const CharacterLibrary *m_library = nullptr;
    QString m_searchText;
    LibrarySearch m_search;
    QString m_folder;
    QSet<QString> m_favourites;
    QSet<QString> m_touched;
    std::vector<int> m_rows;
    int m_sortColumn = ChangedColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

// "Mönch / Krieger": the classes that are set, in order ("Keine" left out).
QString classesText(const LibraryEntry &entry);

} // namespace bvt
