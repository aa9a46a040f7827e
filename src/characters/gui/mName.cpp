/*
 * The new-character dialog builds its skinned controls, counts itself as an open editor window
 * while it lives, and hands a checked name and two classes to a new character editor. The name box
 * starts with a placeholder text that the event filter clears on the first event leavesPlaceholder
 * accepts. Closing runs formClose once, from closeEvent or else from the destructor, so the editor
 * count goes down exactly once.
 */
#include "characters/gui/mName.h"

#include "characters/core/CharacterChecks.h"
#include "characters/gui/CharacterControls.h"
#include "characters/gui/mCharacter.h"
#include "app/core/WindowTracking.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "app/gui/ProgramWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace bvt {

namespace {

// The factory for ProgramWindow::NewCharacterDialog ignores its text argument and opens a fresh
// dialog on each call.
const WindowFactoryRegistration newCharacterDialogs(ProgramWindow::NewCharacterDialog,
                                                    [](const QString &) { TNames::open(); });

constexpr int kFontPixels = 11;

// An event after which the name box must not show the placeholder any more: a click, the focus
// by keyboard (Tab, Shift+Tab, a shortcut), or input that would be added to the text (typing,
// pasting, an input method, a drop) while the box got its focus otherwise (as the window opened).
bool leavesPlaceholder(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // Focus gained by a mouse press or by the window opening gives false here; a click is caught
    // by the release case instead, so the placeholder stays visible until the user acts.
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    }
    // Only keys whose text starts with a printable character count, so arrows, Shift or Ctrl alone
    // keep the placeholder; Ctrl+V counts through the Paste match.
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->matches(QKeySequence::Paste) || (!key->text().isEmpty() && key->text().front().isPrint());
    }
    // Only committed input-method text counts; composing text that is still being edited does not.
    case QEvent::InputMethod:
        return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
constexpr int kListRowHeight = 13;

} // namespace

TNames::TNames(QWidget *parent)
    : SkinnedWindow(uniqueWindowName(QStringLiteral("Names")), QStringLiteral("Brevant - Erstellen"), QSize(300, 150),
                    WindowMagnet::Glue::Off, parent)
{
    createControls();
    FormCreate();
}

TNames::~TNames()
{
    // m_closed makes a dialog deleted without a close event still give back its editor count,
    // while one that has already closed does not give it back twice.
    if (!m_closed)
        formClose();
}

TNames *TNames::open()
{
    auto *dialog = new TNames();
    // The dialog frees itself after closing, so the returned pointer is only valid while it is
    // open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void TNames::createControls()
{
    setFont(characterWindowFont(kFontPixels));
    ImBackground = background();
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(272, 8, 22, 22));
    EdName = addTextBox(this, QStringLiteral("EdName"), QRect(16, 48, 265, 21));
    EdName->installEventFilter(this);
    CbClass1 = addDropDownBox(this, QStringLiteral("CbClass1"), QRect(16, 80, 129, 21));
    CbClass2 = addDropDownBox(this, QStringLiteral("CbClass2"), QRect(152, 80, 129, 21));
    // Each drop-down list gets rows 13 pixels high, with the delegate owned by its box.
    for (QComboBox *box : {CbClass1, CbClass2})
        box->setItemDelegate(new FixedRowHeight(kListRowHeight, box));
    m_class1 = new ClassBox(CbClass1, kClass1PlaceholderKey, this);
    m_class2 = new ClassBox(CbClass2, kClass2PlaceholderKey, this);
    BtCreate = addPicture(QStringLiteral("BtCreate"), QRect(16, 112, 129, 25));
    BtAbort = addPicture(QStringLiteral("BtAbort"), QRect(152, 112, 129, 25));
    setControlName(EdName, QStringLiteral("Name"));
    setControlName(CbClass1, QStringLiteral("Erste Klasse"));
    setControlName(CbClass2, QStringLiteral("Zweite Klasse"));
    BtCreate->makeButton(QStringLiteral("Erstellen"), QKeySequence(Qt::Key_Return));
    BtAbort->makeButton(QStringLiteral("Abbrechen"), QKeySequence(Qt::Key_Escape));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    chainTabs({EdName, CbClass1, CbClass2, BtCreate, BtAbort, ImClose});

    for (PictureControl *button : {ImClose, BtCreate, BtAbort})
        wireHover(this, button);
    connect(ImClose, &PictureControl::clicked, this, &TNames::ImCloseClick);
    connect(BtCreate, &PictureControl::clicked, this, &TNames::BtCreateClick);
    connect(BtAbort, &PictureControl::clicked, this, &TNames::BtAbortClick);

    // The keyboard's way to the two picture buttons: Enter creates, Esc closes the dialog.
    const auto key = [this](QList<QKeySequence> keys, void (TNames::*slot)()) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        // The handler runs through runGuarded, the same guard FormCreate uses for design pictures,
        // so an error it raises is shown rather than left to escape the shortcut.
        connect(action, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        addAction(action);
    };
    // Both the main Return key and the keypad Enter key create.
    key({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &TNames::BtCreateClick);
    key({QKeySequence(Qt::Key_Escape)}, &TNames::BtAbortClick);
}

void TNames::FormCreate()
{
    if (WindowTracking *tracking = windowTracking())
        tracking->CountEditor(true);
    // A design picture that cannot be read is shown by the error display; the dialog still works.
    runGuarded([this] { dressControls(this, {ImBackground, ImClose, BtCreate, BtAbort}); });
    placeBelowMainWindow();
    // EdNameClick compares against this same language text, so a name typed to equal the
    // placeholder is also cleared by the next click.
    EdName->setText(fromAnsi(GetText(kNamePlaceholderKey)));
    m_class1->setText(m_class1->placeholder());
    m_class2->setText(m_class2->placeholder());
    m_class1->addEntries(firstClassEntries());
    // Only the second class list begins with kStandardEntry.
    m_class2->addEntries(QList<QByteArray>{kStandardEntry.toByteArray()} + secondClassEntries());
}

void TNames::EdNameClick()
{
    if (toAnsi(EdName->text()) == GetText(kNamePlaceholderKey))
        EdName->clear();
}

void TNames::BtCreateClick()
{
    const QByteArray name = toAnsi(EdName->text());
    const QByteArray class1 = m_class1->text();
    const QByteArray class2 = m_class2->text();
    // A non-empty result is a language key for the message; the dialog stays open with the entries
    // kept.
    if (const QByteArray error = newCharacterError(name, class1, class2); !error.isEmpty()) {
        Dialogs::message(fromAnsi(GetText(error)));
        return;
    }
    TCharacter::createNew(name, class1, class2);
    // close() runs closeEvent, which runs formClose.
    close();
}

void TNames::BtAbortClick() { close(); }

void TNames::ImCloseClick() { close(); }

void TNames::closeEvent(QCloseEvent *event)
{
    if (!m_closed)
        formClose();
    event->accept();
}

void TNames::formClose()
{
    m_closed = true;
    if (WindowTracking *tracking = windowTracking())
        tracking->CountEditor(false);
}

bool TNames::eventFilter(QObject *watched, QEvent *event)
{
    // Every event is still passed on to SkinnedWindow, so clearing the box never swallows the
    // keystroke or paste: its text lands in the emptied box.
    if (watched == EdName && leavesPlaceholder(event))
        EdNameClick();
    return SkinnedWindow::eventFilter(watched, event);
}

} // namespace bvt
