// The filter box widget set: entries, texts as bytes, the change signal and the attribute refill.
#include "browsing/gui/FilterBoxes.h"

#include "browsing/SkillsFixture.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Seams.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// Collects every entry text in list order, index 0 included, so one comparison checks both the
// fixed no-filter entry and the catalogue values after it.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Passes each byte literal through fromAnsi, so the expected entries are written in the same bytes
// as the catalogue rows and compared as the strings the boxes show.
QStringList texts(std::initializer_list<QByteArray> bytes)
{
    QStringList list;
    for (const QByteArray &b : bytes)
        list << fromAnsi(b);
    return list;
}

// Sends one KeyPress per character to the box's line edit, with no key code and the character as
// event text. Each character is therefore a separate edit, so "Ma" gives two changes rather than
// one setEditText.
void typeInto(QComboBox *box, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box->lineEdit(), &press);
    }
}

// The fixture writes the skills folder and puts four combo boxes in one parent window. It wires
// FilterBoxes::changed into a list of refill flags before resetting and filling, so any signal the
// setup itself raised would show up; the tests expect none.
class FilterBoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSkillsProgramFolder(folder, skillsFolderRows());
        // The reference lets each array slot take its new box; the window is the parent and
        // deletes them with itself.
        for (QComboBox *&box : combos)
            box = new QComboBox(&window);
        boxes = std::make_unique<FilterBoxes>(combos[0], combos[1], combos[2], combos[3]);
        // Each emission appends its refill flag, so tests can check both how many signals came and
        // what each carried.
        QObject::connect(boxes.get(), &FilterBoxes::changed, [this](bool refill) { signals.push_back(refill); });
        // The texts are set before the entries are filled, and filling keeps texts that are not
        // entries, so the no-filter texts stay in the boxes.
        boxes->resetToNoFilterTexts();
        boxes->fillInitialEntries(catalogue());
    }
    QComboBox *box(FilterBox which) const { return boxes->box(which); }

    ProgramFolder folder;
    seams::RecordingScope recording;
    // Declared before boxes, so it is destroyed after FilterBoxes and deletes the combos only once
    // nothing else uses them.
    QWidget window;
    std::array<QComboBox *, 4> combos{};
    std::unique_ptr<FilterBoxes> boxes;
    std::vector<bool> signals;
};

// Class, type, attribute and chapter texts in that order; the search text is left empty, as
// texts() reports it while no search box is set.
const FilterTexts kNoFilter{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};

TEST_F(FilterBoxesTest, StartsWithTheFixedEntriesAndTheCatalogueListsAtTheNoFilterTexts)
{
    EXPECT_EQ(items(box(FilterBox::Class)), texts({"Klassenfilter", "Magier", "M\xF6nch", "Krieger"}));
    EXPECT_EQ(items(box(FilterBox::Type)), texts({"Typfilter", "Elite-Fertigkeit", "Standard"}));
    EXPECT_EQ(items(box(FilterBox::Attribute)),
              texts({"Attributfilter", "Feuermagie", "Luftmagie", "Heilgebete", "St\xE4rke"}));
    EXPECT_EQ(items(box(FilterBox::Chapter)), texts({"Kapitelfilter", "Kapitel Eins", "Kapitel Zwei"}));
    EXPECT_EQ(boxes->texts(), kNoFilter);
    // Every box must be editable, because texts that are not in a list, typed ones included, are
    // valid filter texts.
    for (FilterBox which : kFilterBoxes)
        EXPECT_TRUE(box(which)->isEditable());
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesTest, FillingKeepsTextsThatAreNoEntries)
{
    // None of these is an entry, and the attribute text is empty; a second fill must leave all
    // four as set and raise no signal.
    FilterTexts typed{"Gel\xF6scht", "x", "", "Kapitel Drei"};
    boxes->setTexts(typed);
    boxes->fillInitialEntries(catalogue());
    EXPECT_EQ(boxes->texts(), typed);
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesTest, TextsAreTheBytesOfTheBoxes)
{
    // texts() hands back the same bytes that setTexts took, while the widget holds the decoded
    // string checked on the next lines.
    const FilterTexts set{"M\xF6nch", "Standard", "St\xE4rke", "Kapitel Zwei"};
    boxes->setTexts(set);
    EXPECT_EQ(boxes->texts(), set);
    EXPECT_EQ(box(FilterBox::Class)->currentText(), QString::fromUtf8("Mönch"));
    EXPECT_TRUE(signals.empty());
    boxes->resetToNoFilterTexts();
    EXPECT_EQ(boxes->texts(), kNoFilter);
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesTest, EveryChangeOfABoxTextSignalsOnce)
{
    struct Case {
        FilterBox box;
        bool refill;
    };
    // Only the attribute box reports false: the attribute refill follows class, type and chapter
    // changes, never its own.
    const Case cases[] = {
        {FilterBox::Class, true}, {FilterBox::Type, true}, {FilterBox::Attribute, false}, {FilterBox::Chapter, true}};
    for (const Case &c : cases) {
        signals.clear();
        box(c.box)->setCurrentIndex(1); // picked from the list
        EXPECT_EQ(signals, std::vector<bool>{c.refill}) << int(c.box);
        // Picking the current index again and writing back the current text are no change, so the
        // count must stay at one.
        box(c.box)->setCurrentIndex(1); // the same entry again: no change
        box(c.box)->setEditText(box(c.box)->currentText());
        EXPECT_EQ(signals.size(), 1u) << int(c.box);
        box(c.box)->setEditText(QStringLiteral("getippt")); // typed over
        EXPECT_EQ(signals, (std::vector<bool>{c.refill, c.refill})) << int(c.box);
    }
}

TEST_F(FilterBoxesTest, TypingKeepsTheTextAsTyped)
{
    // The window is shown and activated and the box focused, so the key events are taken the way
    // real typing is.
    window.show();
    QApplication::setActiveWindow(&window);
    box(FilterBox::Class)->setFocus();
    // Cleared before signals.clear(), so the change from emptying the box is not counted with the
    // typed ones.
    box(FilterBox::Class)->lineEdit()->clear();
    signals.clear();
    typeInto(box(FilterBox::Class), QStringLiteral("Ma"));
    // No completion to "Magier": the filter tests what the user typed.
    EXPECT_EQ(boxes->text(FilterBox::Class), "Ma");
    EXPECT_EQ(signals, (std::vector<bool>{true, true}));
    // An editable QComboBox normally adds the entered text as a new entry on Return; the count
    // must stay at the fixed entry plus three classes.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box(FilterBox::Class)->lineEdit(), &enter);
    EXPECT_EQ(box(FilterBox::Class)->count(), 4) << "Enter adds nothing to the list";
}

TEST_F(FilterBoxesTest, RefillForAClassResetsTheAttributeBoxWithoutASignal)
{
    // The attribute text is an attribute of another class, so a refill for "Magier" cannot keep it
    // and has to reset it.
    boxes->setTexts({"Magier", "Typfilter", "Heilgebete", "Kapitelfilter"});
    std::vector<bool> fillingWhileChanged;
    // Connected after setTexts, so only the edits made by the refill itself are recorded, and each
    // must see fillingAttributes() true.
    QObject::connect(box(FilterBox::Attribute), &QComboBox::editTextChanged,
                     [&] { fillingWhileChanged.push_back(boxes->fillingAttributes()); });
    boxes->refillAttributes("Magier");
    EXPECT_EQ(items(box(FilterBox::Attribute)), texts({"Attributfilter", "Feuermagie", "Luftmagie"}));
    EXPECT_EQ(boxes->text(FilterBox::Attribute), "Attributfilter");
    EXPECT_FALSE(fillingWhileChanged.empty());
    for (bool filling : fillingWhileChanged)
        EXPECT_TRUE(filling);
    EXPECT_FALSE(boxes->fillingAttributes());
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesTest, RefillWithoutAClassListsEveryAttributeOnceAndKeepsTheText)
{
    // Adds a repeat that differs from an existing attribute only in letter case, under another
    // class; the unfiltered list must still show that attribute just once.
    catalogue().mutableAttributeList().append("feuermagie");
    catalogue().mutableAttributeClassList().append("Krieger");
    boxes->setTexts({"Klassenfilter", "Typfilter", "Luftmagie", "Kapitelfilter"});
    boxes->refillAttributes("Klassenfilter");
    EXPECT_EQ(items(box(FilterBox::Attribute)),
              texts({"Attributfilter", "Feuermagie", "Luftmagie", "Heilgebete", "St\xE4rke"}));
    EXPECT_EQ(boxes->text(FilterBox::Attribute), "Luftmagie");
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesTest, AnAttributeChangeAfterTheRefillSignalsAgain)
{
    boxes->refillAttributes("Magier");
    // Index 2 is the second Magier attribute after the fixed entry; with the refill over, this
    // change signals again, with refill false.
    box(FilterBox::Attribute)->setCurrentIndex(2);
    EXPECT_EQ(boxes->text(FilterBox::Attribute), "Luftmagie");
    EXPECT_EQ(signals, std::vector<bool>{false});
}

// Delivers the key straight to the given widget, so each box's line edit and the search edit can
// be tested on its own.
void pressEscape(QWidget *target)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &escape);
}

// Adds a search line edit to the side and counts searchChanged separately from box changes.
class FilterBoxesWithSearch : public FilterBoxesTest {
protected:
    void SetUp() override
    {
        FilterBoxesTest::SetUp();
        search = new QLineEdit(&window);
        boxes->setSearchBox(search);
        QObject::connect(boxes.get(), &FilterBoxes::searchChanged, [this] { ++searches; });
    }
    QLineEdit *search = nullptr;
    int searches = 0;
};

TEST_F(FilterBoxesWithSearch, TheSearchTextIsPartOfTheTextsAndTypingItSignalsASearch)
{
    EXPECT_EQ(boxes->texts().search, QString());
    // Two characters are typed into the search edit one event at a time, so two searches are
    // expected.
    for (QChar c : QString::fromUtf8("Kü")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(search, &press);
    }
    EXPECT_EQ(boxes->texts().search, QString::fromUtf8("Kü"));
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(signals.empty()) << "a search is no box change";

    // Setting texts sets the search too, without a signal.
    FilterTexts set = kNoFilter;
    set.classText = "Magier";
    set.search = QStringLiteral("ball");
    boxes->setTexts(set);
    EXPECT_EQ(search->text(), QStringLiteral("ball"));
    EXPECT_EQ(boxes->texts(), set);
    boxes->resetToNoFilterTexts();
    EXPECT_EQ(boxes->texts(), kNoFilter);
    // Still two: neither setTexts nor the reset raised a search signal.
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(signals.empty());
}

TEST_F(FilterBoxesWithSearch, EscapeInAnyBoxResetsTheWholeSideWithOnePass)
{
    // The search edit and the line edit of each box; Escape in any of them must do the same whole
    // reset.
    QWidget *targets[] = {search, box(FilterBox::Class)->lineEdit(), box(FilterBox::Type)->lineEdit(),
                          box(FilterBox::Attribute)->lineEdit(), box(FilterBox::Chapter)->lineEdit()};
    for (QWidget *target : targets) {
        FilterTexts set{"Magier", "Standard", "Feuermagie", "Kapitel Eins", QStringLiteral("ball")};
        boxes->setTexts(set);
        signals.clear();
        pressEscape(target);
        EXPECT_EQ(boxes->texts(), kNoFilter) << target->metaObject()->className();
        // One changed(true) for the whole reset, not one per box, even though all five texts
        // changed.
        EXPECT_EQ(signals, std::vector<bool>{true});
    }
    // Nothing to reset: no pass.
    signals.clear();
    pressEscape(search);
    EXPECT_TRUE(signals.empty());
    // No search signal at all: the reset clears the search text without raising searchChanged.
    EXPECT_EQ(searches, 0);
}

TEST_F(FilterBoxesWithSearch, TheContextMenuOfABoxOffersTheResetBesideTheEditingEntries)
{
    boxes->setTexts({"Magier", "Typfilter", "Attributfilter", "Kapitelfilter", QStringLiteral("x")});
    for (QLineEdit *edit : {search, box(FilterBox::Chapter)->lineEdit()}) {
        // The caller owns the returned menu; the unique_ptr deletes it at the end of each round.
        std::unique_ptr<QMenu> menu(boxes->createContextMenu(edit));
        // The reset action is looked up by its object name, not by its translated text.
        QAction *reset = menu->findChild<QAction *>(QStringLiteral("ResetFiltersAndSearch"));
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(reset->text(), QString::fromUtf8("Filter und Suche zurücksetzen"));
        EXPECT_GT(menu->actions().size(), 3) << "the usual entries (cut, copy, paste ...) stay";
        signals.clear();
        reset->trigger();
        if (edit == search) {
            EXPECT_NE(boxes->texts(), kNoFilter) << "the reset waits until the menu is done with the key or click";
        }
        // Running the event loop lets the deferred reset take place before the texts are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes->texts(), kNoFilter);
    }
    // Only the last round's signals remain, and by then the first round had already reset
    // everything, so the second reset changed nothing.
    EXPECT_EQ(signals, std::vector<bool>{}) << "the second reset found nothing to do";
    // The search edit's menu comes from createContextMenu instead of Qt's built-in one.
    EXPECT_EQ(search->contextMenuPolicy(), Qt::CustomContextMenu);
}

} // namespace
} // namespace bvt::test
