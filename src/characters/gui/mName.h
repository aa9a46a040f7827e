#pragma once
// The new-character dialog: asks for the name and the two classes of a new character and hands
// them to a new character editor.
#include "platform/gui/SkinnedWindow.h"

class QCloseEvent;
class QComboBox;
class QLineEdit;

namespace bvt {

class ClassBox;
class PictureControl;

class TNames final : public SkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: counts itself as an editor window, dresses, places and fills the dialog.
    explicit TNames(QWidget *parent = nullptr);
    ~TNames() override;

    // Opens a dialog as the program does: shown at once, deleted when it closes.
    static TNames *open();

    PictureControl *ImBackground;
    PictureControl *ImClose;
    QLineEdit *EdName;
    QComboBox *CbClass1;
    QComboBox *CbClass2;
    PictureControl *BtCreate;
    PictureControl *BtAbort;

    // Empties the name box while it shows the name placeholder (a click, the focus by keyboard, or
    // the first typing into it), so nothing is ever added to the placeholder.
    void EdNameClick();
    // Checks name and classes, opens a character editor for them and closes the dialog.
    void BtCreateClick();
    void BtAbortClick();
    void ImCloseClick();

protected:
    // FormClose.
    void closeEvent(QCloseEvent *event) override;
    // Clicks into the name box, the focus by keyboard, typing or pasting into the placeholder.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void FormCreate();
    void formClose();

    ClassBox *m_class1 = nullptr;
    ClassBox *m_class2 = nullptr;
    bool m_closed = false;
};

} // namespace bvt
