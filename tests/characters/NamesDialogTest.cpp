// The new-character dialog: its controls and boxes, the placeholder click, the class check, the
// validation messages, the hand-over to a new editor and the ways it closes.
#include "EditorFixture.h"

#include "platform/gui/PictureControl.h"

using namespace bvt;
using bvt::test::CharacterWindowTest;

namespace {

// Reads the items by index, so a comparison checks their order as well as their texts. The box's
// edit text, which the tests read through currentText, counts only where it is also an item.
QStringList entriesOf(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// The user picks an entry of a class box.
void pick(QComboBox *box, const QString &entry)
{
    // This is an exact, case-sensitive match. A missing entry fails with its text printed, and the
    // fatal assertion returns from pick only, so the calling test goes on.
    const int index = box->findText(entry, Qt::MatchExactly);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not send the signal of a user's choice, so it is sent by hand and
    // the dialog reacts as it would to a real pick.
    Q_EMIT box->textActivated(entry);
}

// The user pastes a text over the box's text.
void paste(QComboBox *box, const QString &text)
{
    // Selecting everything first makes insert replace the whole text in one edit, as a paste over
    // a selection would, rather than setting the text from outside.
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(text);
}

class NamesDialog : public CharacterWindowTest {
protected:
    // Keeps a guarded pointer to each dialog it opens. A QPointer turns null once its dialog is
    // deleted, so the list never points at a freed dialog.
    TNames *openDialog()
    {
        TNames *dialog = TNames::open();
        dialogs << dialog;
        return dialog;
    }

    // Gathers every top-level TCharacter, that is, every editor window open now. The tests use it
    // to see whether a dialog handed over to a new editor.
    QList<TCharacter *> editors() const
    {
        QList<TCharacter *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(w))
                found << editor;
        return found;
    }

    // Filled by openDialog in opening order. Entries of dialogs that have been deleted read as
    // null.
    QList<QPointer<TNames>> dialogs;
};

} // namespace

TEST_F(NamesDialog, ControlsPlaceholdersAndClassLists)
{
    TNames *dialog = openDialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("Names"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Brevant - Erstellen"));
    EXPECT_EQ(dialog->size(), QSize(300, 150));
    EXPECT_TRUE(dialog->isVisible());
    // The dialog sits right under the main window's frame, with the left edges aligned.
    // QRect::bottom() is top + height - 1, so for a frame at y 0 with height 100, bottom() is 99
    // and the dialog's top is 100.
    EXPECT_EQ(dialog->pos(), QPoint(main->x(), main->frameGeometry().bottom() + 1));
    // Each control with the object name and geometry it must have. The loop prints the name with
    // any failure.
    const struct {
        QWidget *control;
        const char *name;
        QRect geometry;
    } places[] = {
        {dialog->ImBackground, "ImBackground", QRect(0, 0, 300, 150)},
        {dialog->ImClose, "ImClose", QRect(272, 8, 22, 22)},
        {dialog->EdName, "EdName", QRect(16, 48, 265, 21)},
        {dialog->CbClass1, "CbClass1", QRect(16, 80, 129, 21)},
        {dialog->CbClass2, "CbClass2", QRect(152, 80, 129, 21)},
        {dialog->BtCreate, "BtCreate", QRect(16, 112, 129, 25)},
        {dialog->BtAbort, "BtAbort", QRect(152, 112, 129, 25)},
    };
    for (const auto &p : places) {
        EXPECT_EQ(p.control->objectName(), QLatin1String(p.name));
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.name;
    }
    EXPECT_EQ(dialog->ImBackground->picturePath(), design(QStringLiteral("form_names.jpg")));
    EXPECT_EQ(dialog->BtCreate->picturePath(), design(QStringLiteral("btcreate.jpg")));
    // Moving the pointer onto the abort button swaps its picture for the _on one.
    test::sendEnter(dialog->BtAbort);
    EXPECT_EQ(dialog->BtAbort->picturePath(), design(QStringLiteral("btabort_on.jpg")));

    // The three boxes open with placeholder texts that are not entries of the class lists.
    EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Charaktername"));
    EXPECT_EQ(dialog->CbClass1->currentText(), QStringLiteral("1. Klasse"));
    EXPECT_EQ(dialog->CbClass2->currentText(), QStringLiteral("2. Klasse"));
    EXPECT_EQ(entriesOf(dialog->CbClass1),
              (QStringList{QStringLiteral("Magier"), QString::fromUtf8("Mönch"), QStringLiteral("Krieger")}));
    // The second box offers "standard" before the classes and "Keine" after them, entries the
    // first box lacks.
    EXPECT_EQ(entriesOf(dialog->CbClass2),
              (QStringList{QStringLiteral("standard"), QStringLiteral("Magier"), QString::fromUtf8("Mönch"),
                           QStringLiteral("Krieger"), QStringLiteral("Keine")}));
    // An open dialog counts as one in the main window's editor count.
    EXPECT_EQ(main->EditorCount, 1);

    // A second dialog at the same time, with the same pictures.
    TNames *second = openDialog();
    // The second dialog's object name gets a suffix, so the two stay apart by name.
    EXPECT_EQ(second->objectName(), QStringLiteral("Names_1"));
    EXPECT_EQ(second->ImBackground->picturePath(), design(QStringLiteral("form_names.jpg")));
    // Each open dialog adds one to the count.
    EXPECT_EQ(main->EditorCount, 2);
}

// The keyboard's ways into the name box: nothing is ever added to the placeholder.
TEST_F(NamesDialog, TypingAfterTabOrAtOnceGivesOnlyTheTypedName)
{
    // The two keys that reach the name box from a neighbour, each with the control the focus
    // starts on.
    const struct {
        const char *way;
        QKeyCombination key;
    } ways[] = {
        {"Tab from the close button, the last control", QKeyCombination(Qt::Key_Tab)},
        {"Shift+Tab from the first class box", QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab)},
    };
    // Each way gets a dialog of its own, closed at the end, so the placeholder is fresh every
    // time.
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        TNames *dialog = openDialog();
        // The dialog must be the active window for the keys to reach its controls.
        ASSERT_TRUE(test::activate(dialog));
        (way.key.key() == Qt::Key_Tab ? static_cast<QWidget *>(dialog->ImClose) : dialog->CbClass1)
            ->setFocus(Qt::MouseFocusReason);
        // The placeholder is still there before the key, so any emptying is due to the key alone.
        ASSERT_EQ(dialog->EdName->text(), QStringLiteral("Charaktername"));
        test::pressKey(way.key);
        ASSERT_EQ(QApplication::focusWidget(), dialog->EdName);
        // Arriving by keyboard empties the box, so the typed name then stands alone, with no
        // placeholder before or after it.
        EXPECT_TRUE(dialog->EdName->text().isEmpty());
        test::typeKeys(QStringLiteral("Aldric"));
        EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Aldric"));
        dialog->close();
    }

    // The box has the focus as the dialog opens: the first key replaces the placeholder.
    TNames *dialog = openDialog();
    ASSERT_TRUE(test::activate(dialog));
    // This is the focus reason of a window becoming active, as when the box already has the focus
    // on opening. Nothing is emptied yet, so the first typed key must replace the placeholder.
    dialog->EdName->setFocus(Qt::ActiveWindowFocusReason);
    test::typeKeys(QStringLiteral("Aldric"));
    EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Aldric"));
    // A typed name is never emptied again.
    dialog->CbClass1->setFocus(Qt::MouseFocusReason);
    // Coming back by Shift+Tab once a real name is there must leave it whole.
    test::pressKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab));
    ASSERT_EQ(QApplication::focusWidget(), dialog->EdName);
    EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Aldric"));
}

TEST_F(NamesDialog, ClickingTheNameBoxRemovesOnlyThePlaceholder)
{
    TNames *dialog = openDialog();
    // A click on the placeholder empties the box.
    test::sendClick(dialog->EdName);
    EXPECT_TRUE(dialog->EdName->text().isEmpty());
    dialog->EdName->setText(QStringLiteral("Aragorn"));
    // A click on a real name leaves it as it is.
    test::sendClick(dialog->EdName);
    EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Aragorn"));
}

TEST_F(NamesDialog, ClassBoxesKeepCatalogueClassesOnly)
{
    TNames *dialog = openDialog();
    // "standard" is offered but is no class.
    pick(dialog->CbClass2, QStringLiteral("standard"));
    // The box falls back to its placeholder rather than keep "standard".
    EXPECT_EQ(dialog->CbClass2->currentText(), QStringLiteral("2. Klasse"));
    pick(dialog->CbClass2, QStringLiteral("Keine"));
    EXPECT_EQ(dialog->CbClass2->currentText(), QStringLiteral("Keine"));
    // "Keine" is not offered first, but is a class name.
    paste(dialog->CbClass1, QStringLiteral("KEINE"));
    // "KEINE" is kept as pasted, so the check accepts class names without regard to case and
    // leaves the text's case alone.
    EXPECT_EQ(dialog->CbClass1->currentText(), QStringLiteral("KEINE"));
    paste(dialog->CbClass1, QStringLiteral("Paladin"));
    // A name that is no class falls back to the placeholder.
    EXPECT_EQ(dialog->CbClass1->currentText(), QStringLiteral("1. Klasse"));
}

TEST_F(NamesDialog, TypingCompletesToClassNamesOnly)
{
    // A class that begins as the fixed entry "standard" does.
    folder.writeData(QStringLiteral("res/classes.txt"),
                     "[Info]\n0=4\n[Klassen]\n0=Magier\n1=M\xF6nch\n2=Krieger\n3=Schamane\n4=Keine\n");
    // Reloaded so the dialog opened below builds its boxes from the new class list.
    catalogue().LoadCatalogue();
    ASSERT_TRUE(ListsLoaded());
    TNames *dialog = openDialog();
    for (QComboBox *box : {dialog->CbClass1, dialog->CbClass2}) {
        // Selecting all makes the typed "S" replace the placeholder.
        box->lineEdit()->selectAll();
        typeInto(box->lineEdit(), QStringLiteral("S"));
        // Both boxes complete to "Schamane". This includes the second box, whose "standard" comes
        // first and also begins with S.
        EXPECT_EQ(box->currentText(), QStringLiteral("Schamane")) << box->objectName().toStdString();
        // The completed tail stays selected, so the next key typed overwrites it.
        EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("chamane"));
    }
    // Where only "standard" begins so, nothing completes and the check falls back.
    dialog->CbClass2->lineEdit()->selectAll();
    typeInto(dialog->CbClass2->lineEdit(), QStringLiteral("st"));
    // "st" matches only "standard", so the box goes back to its placeholder.
    EXPECT_EQ(dialog->CbClass2->currentText(), QStringLiteral("2. Klasse"));
}

TEST_F(NamesDialog, CreateChecksNameThenClassesAndKeepsTheDialogOpen)
{
    TNames *dialog = openDialog();
    // With the placeholder still in the name box, the click is refused as having no name.
    test::sendClick(dialog->BtCreate);
    dialog->EdName->clear();
    // An empty name gives the same message again.
    test::sendClick(dialog->BtCreate);
    dialog->EdName->setText(QStringLiteral("Aragorn"));
    pick(dialog->CbClass1, QStringLiteral("Krieger"));
    // A name and the first class are now set, but the second box still shows its placeholder, so
    // the classes are what is missing.
    test::sendClick(dialog->BtCreate);
    // The recorded messages come in order: the name is checked before the classes.
    EXPECT_EQ(boxTexts(Dialogs::Kind::Message),
              (QStringList{text("ErrorChooseName"), text("ErrorChooseName"), text("ErrorChooseClass")}));
    // After each refusal the dialog stays open with its entries, and no editor opens.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Aragorn"));
    EXPECT_EQ(dialog->CbClass1->currentText(), QStringLiteral("Krieger"));
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_EQ(main->EditorCount, 1);
}

TEST_F(NamesDialog, CreateHandsTheUnchangedTextsToANewEditorAndCloses)
{
    TNames *dialog = openDialog();
    // Watches the dialog so that its deletion, not just its hiding, can be checked.
    const QPointer<TNames> watch(dialog);
    // Two blanks pass the name check; the handover below shows this by passing them on unchanged.
    dialog->EdName->setText(QStringLiteral("  "));
    pick(dialog->CbClass1, QStringLiteral("Magier"));
    // Both boxes may name the same class.
    pick(dialog->CbClass2, QStringLiteral("Magier"));
    test::sendClick(dialog->BtCreate);
    // No message was shown: the texts passed every check.
    EXPECT_TRUE(Dialogs::shown().isEmpty());

    const QList<TCharacter *> opened = editors();
    ASSERT_EQ(opened.size(), 1);
    TCharacter *editor = opened.first();
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("  "));
    EXPECT_EQ(editor->CbClass1->currentText(), QStringLiteral("Magier"));
    EXPECT_EQ(editor->CbClass2->currentText(), QStringLiteral("Magier"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->model().list(EditorSide::Left).size(), 7);
    // The new editor starts unmodified.
    EXPECT_FALSE(editor->Modified);
    // The editor counted itself before the dialog counted itself down.
    EXPECT_EQ(main->EditorCount, 1);
    EXPECT_TRUE(dialog->isHidden());
    // Runs the pending deleteLater calls, so a dialog queued for deletion is gone by the next
    // line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(NamesDialog, AbortAndCloseOpenNoEditor)
{
    // Runs once through the abort button and once through the close picture, each time with a
    // fresh dialog.
    for (bool abort : {true, false}) {
        TNames *dialog = openDialog();
        EXPECT_EQ(main->EditorCount, 1);
        test::sendClick(abort ? dialog->BtAbort : dialog->ImClose);
        EXPECT_TRUE(dialog->isHidden());
        // Closing either way counts the dialog down without opening an editor.
        EXPECT_EQ(main->EditorCount, 0);
    }
    EXPECT_TRUE(editors().isEmpty());
}
