#pragma once
// The character window tests: a program folder with a small catalogue of seven skills, the
// language texts the windows use, real design pictures for the theWindow<TMain>(), Character and Names sections
// of the picture map, skill pictures and cost icons; a main window; the seams recording.
//
// Catalogue (name, class, type, attribute, chapter, number):
//   Feuerball  Magier   Standard          Feuermagie   Kapitel Eins  101
//   Heilung    Mönch    Elite-Fertigkeit  Heilgebete   Kapitel Zwei  102
//   Schlag     Krieger  Standard          Stärke       Kapitel Eins  103
//   Blitz      Magier   Elite-Fertigkeit  Luftmagie    Kapitel Zwei  104
//   Eisspeer   Magier   Standard          Wassermagie  Kapitel Eins  105
//   Gebet      Mönch    Standard          Heilgebete   Kapitel Eins  106
//   axtwurf    Krieger  Elite-Fertigkeit  Stärke       Kapitel Zwei  107
// Skill pictures exist for all but Gebet.
#include "characters/core/CharacterFile.h"
#include "characters/gui/mCharacter.h"
#include "characters/gui/mName.h"
#include "mainwindow/gui/mMain.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/RunState.h"
#include "support/GuiTestTools.h"
#include "support/ProgramFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace bvt::test {

// The user picks an entry of a box, or types a text that is none.
inline void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly);
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        box->setEditText(text);
}

// Skill names as the windows show them.
inline QStringList names(const QList<QByteArray> &bytes)
{
    QStringList list;
    for (const QByteArray &b : bytes)
        list << fromAnsi(b);
    return list;
}

inline QByteArray skillSection(int index, const char *name, const char *cls, const char *type, const char *attribute,
                               const char *chapter, int number, const char *costs)
{
    return QByteArray("[") + QByteArray::number(index) + "]\n0=" + name + "\n1=" + cls + "\n2=" + type
           + "\n3=" + attribute + "\n4=" + chapter + "\n5=" + QByteArray::number(number)
           + "\n6=Wirkt 5..17 Punkte\n7=" + QByteArray(name).toLower() + ".jpg\n8=\n" + costs;
}

inline const QByteArray kEditorLanguage =
    "[Info]\nBVT=1\n[Deutsch]\n"
    "FilterClass=Klassenfilter\nFilterType=Typfilter\nFilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n"
    "CharakterName=Charaktername\nCharakterClass1=1. Klasse\nCharakterClass2=2. Klasse\n"
    "ErrorChooseName=Bitte einen Namen eingeben\nErrorChooseClass=Bitte beide Klassen w\xE4hlen\n"
    "ErrorFileInUse=Die Datei ist schon offen\nErrorLists=Listen fehlen\n"
    "ErrorCloseChars=Bitte erst alle Charaktere schlie\xDF"
    "en\n"
    "PleaseWait=Bitte warten...\nFiltering=Filtere...\nLoadingCharacter=Lade Charakter...\n"
    "CreatingCharacter=Erstelle Charakter...\nSavingCharacter=Speichere Charakter...\n"
    "SkillUpkeep=Unterhalt\nSkillEnergy=Energie\nSkillActivation=Aktivierung\nSkillRecharge=Aufladen\n"
    "SkillAdrenaline=Adrenalin\n";

// The catalogue and language texts without windows.
class CharacterCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSmallProgramFolder(folder);
        createProgramFolders();
        folder.writeData(QStringLiteral("res/skills.txt"),
                         "[Info]\n0=6\n"
                             + skillSection(0, "Feuerball", "Magier", "Standard", "Feuermagie", "Kapitel Eins", 101,
                                            "9=0\n10=10\n11=1\n12=20\n13=0\n")
                             + skillSection(1, "Heilung", "M\xF6nch", "Elite-Fertigkeit", "Heilgebete", "Kapitel Zwei",
                                            102, "9=0\n10=5\n11=2\n12=8\n13=0\n")
                             + skillSection(2, "Schlag", "Krieger", "Standard", "St\xE4rke", "Kapitel Eins", 103,
                                            "9=0\n10=0\n11=0\n12=0\n13=4\n")
                             + skillSection(3, "Blitz", "Magier", "Elite-Fertigkeit", "Luftmagie", "Kapitel Zwei", 104,
                                            "9=0\n10=15\n11=0\n12=0\n13=0\n")
                             + skillSection(4, "Eisspeer", "Magier", "Standard", "Wassermagie", "Kapitel Eins", 105,
                                            "9=0\n10=5\n11=0\n12=0\n13=0\n")
                             + skillSection(5, "Gebet", "M\xF6nch", "Standard", "Heilgebete", "Kapitel Eins", 106,
                                            "9=1\n10=0\n11=0\n12=0\n13=0\n")
                             + skillSection(6, "axtwurf", "Krieger", "Elite-Fertigkeit", "St\xE4rke", "Kapitel Zwei",
                                            107, "9=0\n10=0\n11=0\n12=0\n13=6\n"));
        folder.writeData(
            QStringLiteral("res/attributes.txt"),
            "[Magier]\nInfo=2\n0=Feuermagie\n1=Luftmagie\n2=Wassermagie\n[M\xF6nch]\nInfo=0\n0=Heilgebete\n"
            "[Krieger]\nInfo=0\n0=St\xE4rke\n[Keine]\nInfo=-1\n");
        folder.writeData(QStringLiteral("res/languages.txt"), kEditorLanguage);
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        ASSERT_TRUE(ListsLoaded());
        ASSERT_EQ(catalogue().rowCount(), 7);
        runState().FullVersion = 7;
    }

    static QString text(QByteArrayView key) { return fromAnsi(GetText(key)); }

    ProgramFolder folder;
};

class CharacterWindowTest : public CharacterCatalogueTest {
protected:
    void SetUp() override
    {
        CharacterCatalogueTest::SetUp();
        writeDesign();
        for (const char *skill : {"feuerball", "heilung", "schlag", "blitz", "eisspeer", "axtwurf"})
            writePicture(folder.path(QStringLiteral("gfx/skills/%1.jpg").arg(QLatin1String(skill))), Qt::red,
                         QSize(64, 64));
        QFile::remove(folder.path(QStringLiteral("gfx/skills/gebet.jpg")));
        // The picture map is read once at start-up.
        resetLanguageAndSkin();
        ASSERT_TRUE(LoadLanguageAndSkin());
        main = std::make_unique<TMain>();
        main->show();
        seams::clearRecords();
    }

    void TearDown() override
    {
        // Windows that closed themselves wait for the event loop; the rest are discarded here, so
        // the next test starts with no character window (and its names free).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<TCharacter *>(window) || qobject_cast<TNames *>(window))
                windows << window;
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        main.reset();
    }

    QString design(const QString &file) const { return folder.path(QStringLiteral("gfx/design/")) + file; }

    void writeDesign() const
    {
        QByteArray map =
            "[Backgrounds]\nHello=1\n[Main]\nImBackground=form_main.jpg\n"
            "[Character]\nImBackground=form_character.jpg\nImLeft=skill_empty.jpg\nImRight=skill_empty.jpg\n";
        writePicture(design(QStringLiteral("form_main.jpg")), Qt::black, QSize(400, 150));
        writePicture(design(QStringLiteral("form_character.jpg")), Qt::darkGray, QSize(577, 649));
        writePicture(design(QStringLiteral("skill_empty.jpg")), Qt::gray, QSize(65, 65));
        for (const char *control :
             {"ImClose", "BtSave", "BtSaveAs", "BtAdd", "BtRemove", "BtGoFgrLeft", "BtGoFgrRight"})
            map += hoverPair(control);
        map += "[Names]\nImBackground=form_names.jpg\n";
        writePicture(design(QStringLiteral("form_names.jpg")), Qt::darkBlue, QSize(300, 150));
        for (const char *control : {"ImClose", "BtCreate", "BtAbort"})
            map += hoverPair(control);
        folder.writeData(QStringLiteral("res/backgrounds.txt"), map);
        for (const char *icon : {"upkeep", "energy", "activation", "recharge", "adrenaline"})
            writePicture(design(QStringLiteral("skills_info_%1.jpg").arg(QLatin1String(icon))), Qt::blue,
                         QSize(16, 16));
    }

    // The map entries of a control with a normal and a hover picture, and both pictures.
    QByteArray hoverPair(const char *control) const
    {
        const QByteArray file = QByteArray(control).toLower();
        writePicture(design(QString::fromLatin1(file + ".jpg")));
        writePicture(design(QString::fromLatin1(file + "_on.jpg")), Qt::white);
        return QByteArray(control) + "=" + file + ".jpg\n" + control + "On=" + file + "_on.jpg\n";
    }

    // An editor owned by the test, with a new character.
    TCharacter *newEditor(const QByteArray &name = "Held", const QByteArray &class1 = "Magier",
                          const QByteArray &class2 = "M\xF6nch")
    {
        auto *editor = new TCharacter();
        editor->NewCharacter(name, class1, class2);
        return editor;
    }

    // An editor owned by the test that opened the file as the main window's load command does.
    TCharacter *openEditor(const QString &path)
    {
        main->OpenFiles.append(path);
        auto *editor = new TCharacter();
        editor->OpenCharacter(path);
        return editor;
    }

    QString file(const QString &name) const { return folder.path(name); }

    // A character file in the plain form.
    void writeCharacter(const QString &name, const QByteArray &plainIni) const { folder.writeRaw(name, plainIni); }

    static QStringList rows(QListView *list)
    {
        QStringList names;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            names << list->model()->index(r, 0).data().toString();
        return names;
    }

    // Selects the rows with these texts as a user's clicks with Ctrl would.
    static void select(QListView *list, const QStringList &names)
    {
        list->selectionModel()->clearSelection();
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (names.contains(list->model()->index(r, 0).data().toString()))
                list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
    }

    // The user types into a text box, key by key.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }

    static void sendKey(QWidget *widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }

    // A double click on a row as the mouse delivers it: press, release, double click, release.
    static void doubleClickRow(QListView *list, const QString &name)
    {
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex index = list->model()->index(r, 0);
            if (index.data().toString() != name)
                continue;
            const QPointF at = list->visualRect(index).center();
            const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
                QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
                QCoreApplication::sendEvent(list->viewport(), &event);
            };
            send(QEvent::MouseButtonPress, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::NoButton);
            return;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    static QStringList boxTexts(Dialogs::Kind kind) { return test::shownBoxTexts(kind); }

    seams::RecordingScope recording;
    std::unique_ptr<TMain> main;
};

} // namespace bvt::test
