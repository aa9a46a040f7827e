#pragma once
// One skill detail pane on a window: the skill's picture, its description with the value ranges
// picked out, and a row of cost icons with their values, created on the window at run time.
// The skill list window has one at its bottom; the character editor one for each list.
#include "browsing/core/DetailPane.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QLabel;
class QTextEdit;

namespace bvt {

class PictureControl;
class SkinnedWindow;

class SkillDetailPaneView final : public QObject {
    Q_OBJECT
public:
    // Report: an error while showing a skill (a picture that cannot be read, a skill number that is
    // no integer) ends the call and reaches the caller as FileError / SystemError, for the error
    // display. Silent: such an error ends the call and is swallowed.
    enum class ErrorMode { Report, Silent };

    // The controls belong to the window; the picture shows the arrow cursor and opens the skill's
    // web page when clicked.
    SkillDetailPaneView(SkinnedWindow *window, PictureControl *picture, QTextEdit *text, DetailPane which,
                        ErrorMode mode);

    // Shows the first catalogue skill whose name equals the name, case ignored. False when there
    // is none: in Report mode the picture then shows the design's placeholder and the skill number
    // is 0 while description and cost icons stay; in Silent mode nothing changes.
    bool ShowSkillDetails(const QByteArray &name);

    // 0 when the pane shows no skill with a picture of its own.
    int skillNumber() const { return m_skillNumber; }
    // Empties the description, removes the cost icons and labels and sets the skill number to 0;
    // the picture stays.
    void clear();
    // The skill's web page, when the pane shows a skill with a number and the program is online.
    void openSkillPage();

    const QList<PictureControl *> &costIcons() const { return m_costIcons; }
    const QList<QLabel *> &costLabels() const { return m_costLabels; }
    DetailPane pane() const { return m_pane; }

private:
    void showSkill(const SkillDetails &details);
    void showPicture(const SkillDetails &details);
    void removeCostIcons();
    void showCostIcons(int row);
    void loadPlaceholder();

    SkinnedWindow *m_window;
    PictureControl *m_picture;
    QTextEdit *m_text;
    DetailPane m_pane;
    ErrorMode m_mode;
    int m_skillNumber = 0;
    QList<PictureControl *> m_costIcons;
    QList<QLabel *> m_costLabels;
};

// Recolours the box's current text: all of it in the text colour of text boxes, regular; every
// value range of HighlightRanges in kRangeColour, bold.
void HighlightRanges(QTextEdit *box);

} // namespace bvt
