#pragma once
// The changes window: what the last new skill list changed against the kept earlier one — added,
// removed and changed skills, each changed column as earlier -> later, the descriptions with their
// value ranges and the changed ones marked — filtered by the four boxes of the skill list, and the
// recently opened characters that hold a removed or changed skill. One is open at a time; it
// deletes itself when closed.
#include "browsing/core/DetailPane.h"
#include "characters/core/TouchedCharacters.h"
#include "platform/gui/SkinnedWindow.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QModelIndex;
class QTableView;
class QTableWidget;
class QTextEdit;

namespace bvt {

class CatalogueChangeList;
class FilterBoxes;
class FilterSide;
class PictureControl;
struct SkillChange;

class TChanges final : public SkinnedWindow {
    Q_OBJECT
public:
    // Five headers above the list of changes, three above the columns of the change shown.
    static constexpr int kHeaderCount = 8;
    static constexpr int kListColumns = 5;

    // Reads the kept earlier skill list, compares it with the catalogue and shows the window below
    // the main window. Throws FileError when the earlier list cannot be read or a design picture
    // cannot be loaded.
    explicit TChanges(QWidget *parent = nullptr);
    ~TChanges() override;

    // Brings the open window forward, or creates and shows one; an error is shown by the error
    // display and gives null.
    static TChanges *open();

    PictureControl *ImBackground;
    PictureControl *ImClose;
    QLabel *LbStatus;
    QLabel *LbShown;
    QComboBox *CoClass;
    QComboBox *CoAttribute;
    QComboBox *CoType;
    QComboBox *CoUnit;
    std::array<PictureControl *, kHeaderCount> ImCol{};
    QTableView *LiChanges;
    QLabel *LbSkill;
    QTableWidget *LiColumns;
    QLabel *LbBefore;
    QLabel *LbAfter;
    QTextEdit *MeBefore;
    QTextEdit *MeAfter;
    QLabel *LbCharacters;
    QListWidget *LiCharacters;
    PictureControl *BtOpen;

    CatalogueChangeList *changes() const { return m_changes; }
    FilterBoxes *filterBoxes() const { return m_filters; }

    // One pass of the four boxes over the changes; the first change shown is selected.
    void ApplyFilters(bool refillAttributes);
    // Shows the change of a row of LiChanges below the list.
    void LiChangesSelect(const QModelIndex &current);
    // Opens the character of the selected row of LiCharacters (or brings its editor forward) and
    // marks its changed skills there.
    void BtOpenClick();
    void ImCloseClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void nameControls();
    void createChangeGrid();
    void createColumnGrid();
    QTextEdit *createDescriptionBox(const QString &name, const QRect &geometry);
    void startSequence();
    void compare();
    void showStatus();
    void showChange(const SkillChange *change);
    void showDescriptions(const SkillChange *change);
    void listTouchedCharacters();

    CatalogueChangeList *m_changes = nullptr;
    std::vector<TouchedCharacter> m_touched;
    FilterSide *m_side = nullptr;
    FilterBoxes *m_filters = nullptr;
};

// Marks ranges of the box's text as changed values, on top of what HighlightRanges gave them.
void markChangedRanges(QTextEdit *box, const std::vector<TextRange> &ranges);
// The background of a changed value range.
inline constexpr RgbColour kChangedRangeBackground{40, 44, 52};

} // namespace bvt
