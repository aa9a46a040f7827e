// The real program killed hard (kill -9) with unsaved editors (an edited file and a pasted share
// code): the next start asks once, "Später" keeps them for the start after, a second kill after the
// restore loses nothing, and the restored editors save onto their own file and through the save
// dialog.
#include "startup/RealProgramFixture.h"

#include "characters/core/CharacterFile.h"
#include "data/IniModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

using namespace bvt;
using namespace bvt::test;

namespace {

const QString kEditorCaption = QStringLiteral("Brevant - Charakter Editor");
const QString kMainCaption = QStringLiteral("Brevant - Hauptfenster");
const QString kRestoreCaption = QStringLiteral("Ungespeicherte Charaktere");

class JournalAfterAKill : public RealProgram {
protected:
    QString journal() const { return QDir::cleanPath(folder.path(QStringLiteral("../appdata/felsgrund/BVT/journal"))); }
    QStringList entries() const
    {
        return QDir(journal()).entryList({QStringLiteral("editor-*.ini")}, QDir::Files, QDir::Name);
    }
    // Whether a journal entry holds a character of this name (its values are percent-encoded).
    bool journaledWithName(const QByteArray &name) const
    {
        for (const QString &entry : entries()) {
            QFile file(QDir(journal()).filePath(entry));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            IniModel ini;
            ini.loadPlainText(file.readAll());
            if (QByteArray::fromPercentEncoding(ini.readString("Char", "0", "")) == name)
                return true;
        }
        return false;
    }
    // The loaded name replaced by typing. Keys that arrive while a freshly mapped editor is still
    // settling may miss the selection, so the name is typed again until the journal holds it.
    bool typeName(const QString &editor, const QString &name)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            x.keysIn(editor, QStringLiteral("ctrl+a"));
            x.typeIn(editor, name);
            if (waitUntil([&] { return journaledWithName(name.toUtf8()); }, 5000))
                return true;
        }
        return false;
    }
    void killHard(QProcess &program)
    {
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(ended(program));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    }
    // The installed program in the design that BVT_SHOT_DESIGN names (the standard design when unset).
    QString installInDesign()
    {
        installProgram();
        const QString design = qEnvironmentVariable("BVT_SHOT_DESIGN", QStringLiteral("standard"));
        if (design != QLatin1String("standard"))
            installCustomDesign(design);
        return design;
    }
    // A screenshot of the whole screen when BVT_SHOTS names a folder (to look at the question).
    void shot(const QString &name)
    {
        const QString shots = qEnvironmentVariable("BVT_SHOTS");
        if (shots.isEmpty())
            return;
        QProcess scrot;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        scrot.setProcessEnvironment(env);
        scrot.start(QStringLiteral("scrot"),
                    {QStringLiteral("-o"), shots + QLatin1Char('/') + name + QStringLiteral(".png")});
        scrot.waitForFinished(10000);
    }
};

} // namespace

TEST_F(JournalAfterAKill, UnsavedEditorsComeBackAfterKillMinus9EvenWhenKilledAgain)
{
    const QString design = installInDesign();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString held = work.filePath(QStringLiteral("held.fcd"));
    writeFile(held, "[Char]\n0=Held\n[Info]\n0=1\n1=0\n");

    // An edited character, journaled, then the program is killed.
    QProcess &first = launch({held}, work.path());
    const QString editor = x.waitForWindow(kEditorCaption);
    ASSERT_FALSE(editor.isEmpty()) << "no editor opens";
    ASSERT_TRUE(typeName(editor, QStringLiteral("Aldric"))) << "the typed name is not journaled";
    // Its share code copied and pasted: a second, never saved editor.
    x.keysIn(editor, QStringLiteral("ctrl+shift+c"));
    x.keysIn(editor, QStringLiteral("ctrl+shift+v"));
    ASSERT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 2; })) << "the pasted code opens no editor";
    ASSERT_TRUE(waitUntil([&] { return entries().size() == 2; }, 10000)) << "the changes are not journaled";
    killHard(first);
    ASSERT_EQ(entries().size(), 2u);

    // "Später" (Escape): no editor, the entry stays.
    QProcess &second = launch({}, work.path());
    ASSERT_FALSE(x.waitForWindow(kRestoreCaption).isEmpty()) << "the next start does not ask";
    shot(QStringLiteral("wiederherstellen-") + design);
    ASSERT_TRUE(x.pressInBox(kRestoreCaption, QStringLiteral("Escape")));
    ASSERT_FALSE(x.waitForWindow(kMainCaption).isEmpty());
    EXPECT_FALSE(waitUntil([&] { return !x.windows(kEditorCaption).isEmpty(); }, 2000));
    EXPECT_EQ(entries().size(), 2u);
    killHard(second);

    // "Verwerfen" asks once more; "Nein" (the default) keeps the entry too.
    QProcess &discarding = launch({}, work.path());
    const QString offer = x.waitForWindow(kRestoreCaption);
    ASSERT_FALSE(offer.isEmpty());
    x.keysIn(offer, QStringLiteral("alt+v"));
    ASSERT_TRUE(waitUntil([&] {
        const QStringList boxes = x.windows(kRestoreCaption);
        return boxes.size() == 1 && boxes.first() != offer;
    })) << "discarding is not asked again";
    shot(QStringLiteral("verwerfen-") + design);
    ASSERT_TRUE(x.pressInBox(kRestoreCaption, QStringLiteral("Return")));
    ASSERT_FALSE(x.waitForWindow(kMainCaption).isEmpty());
    EXPECT_EQ(entries().size(), 2u);
    killHard(discarding);

    // Restored, then killed again before it was saved: still there.
    QProcess &third = launch({}, work.path());
    ASSERT_TRUE(x.pressInBox(kRestoreCaption, QStringLiteral("Return"))) << "the start after \"Später\" does not ask";
    ASSERT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 2; }, kStepTimeoutMs))
        << "not everything is restored";
    EXPECT_EQ(entries().size(), 2u);
    killHard(third);

    // Restored once more and saved with Ctrl+S: the file's editor onto its file without a
    // question, the pasted one through the save dialog.
    QProcess &fourth = launch({}, work.path());
    ASSERT_TRUE(x.pressInBox(kRestoreCaption, QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 2; }, kStepTimeoutMs));
    const QString copy = work.filePath(QStringLiteral("kopie"));
    for (const QString &restored : x.windows(kEditorCaption)) {
        const qsizetype before = entries().size();
        x.keysIn(restored, QStringLiteral("ctrl+s"));
        QString dialog;
        ASSERT_TRUE(waitUntil(
            [&] {
                dialog = x.windows(QStringLiteral("Speichern unter")).value(0);
                return entries().size() < before || !dialog.isEmpty();
            },
            kStepTimeoutMs))
            << "Ctrl+S neither saves nor asks for a file";
        if (dialog.isEmpty())
            continue;
        x.keysIn(dialog, QStringLiteral("ctrl+a"));
        x.typeIn(dialog, copy);
        x.keysIn(dialog, QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return entries().size() < before; }, kStepTimeoutMs))
            << "the pasted one is not saved";
    }
    ASSERT_TRUE(waitUntil([&] { return entries().isEmpty(); }, 10000)) << "saving does not remove the entries";
    EXPECT_EQ(readCharacterFile(held).data.name, QByteArray("Aldric"));
    EXPECT_EQ(readCharacterFile(copy + QStringLiteral(".fcd")).data.name, QByteArray("Aldric"));
    EXPECT_EQ(fourth.state(), QProcess::Running);
}

// What the user sees of the other safeguards in the real program: a file without a character is
// refused by name from the command line, a cut file says what it lacks, and save-as onto another
// character's file asks before replacing it.
TEST_F(JournalAfterAKill, RefusingReportingAndReplacingAreAskedOnScreen)
{
    const QString design = installInDesign();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    writeFile(work.filePath(QStringLiteral("liste.fcd")), "Einkaufsliste\nBrot\n");
    writeFile(work.filePath(QStringLiteral("halb.fcd")), "[Char]\n0=Halb\n[Info]\n0=1\n1=20\n[List]\n0=101\n");
    writeFile(work.filePath(QStringLiteral("zwei.fcd")), "[Char]\n0=Aldric der Zweite\n[Info]\n0=1\n1=0\n");
    const QByteArray second = readFile(work.filePath(QStringLiteral("zwei.fcd")));

    QProcess &program = launch({QStringLiteral("liste.fcd")}, work.path());
    ASSERT_FALSE(x.waitForWindow(QStringLiteral("Fehler")).isEmpty()) << "the refused file is not reported";
    shot(QStringLiteral("abgelehnt-") + design);
    ASSERT_TRUE(x.pressInBox(QStringLiteral("Fehler"), QStringLiteral("Return")));
    ASSERT_FALSE(x.waitForWindow(kMainCaption).isEmpty());
    EXPECT_FALSE(waitUntil([&] { return !x.windows(kEditorCaption).isEmpty(); }, 1500)) << "an editor opened";
    EXPECT_EQ(readFile(work.filePath(QStringLiteral("liste.fcd"))), QByteArray("Einkaufsliste\nBrot\n"));

    // The cut file, handed to the running program by a second start.
    QProcess &handOff = launch({QStringLiteral("halb.fcd")}, work.path());
    ASSERT_TRUE(ended(handOff));
    ASSERT_FALSE(x.waitForWindow(QStringLiteral("Brevant")).isEmpty()) << "the cut file is not reported";
    shot(QStringLiteral("unvollstaendig-") + design);
    ASSERT_TRUE(x.pressInBox(QStringLiteral("Brevant"), QStringLiteral("Return")));
    const QString editor = x.waitForWindow(kEditorCaption);
    ASSERT_FALSE(editor.isEmpty());

    // Save as onto the other character's file: the question, answered "Nein" (Return), then the
    // dialog again, cancelled.
    x.keysIn(editor, QStringLiteral("ctrl+shift+s"));
    const QString dialog = x.waitForWindow(QStringLiteral("Speichern unter"));
    ASSERT_FALSE(dialog.isEmpty());
    x.keysIn(dialog, QStringLiteral("ctrl+a"));
    x.typeIn(dialog, work.filePath(QStringLiteral("zwei")));
    x.keysIn(dialog, QStringLiteral("Return"));
    ASSERT_FALSE(x.waitForWindow(QStringLiteral("Datei ersetzen")).isEmpty()) << "replacing is not asked";
    shot(QStringLiteral("ersetzen-") + design);
    ASSERT_TRUE(x.pressInBox(QStringLiteral("Datei ersetzen"), QStringLiteral("Return")));
    ASSERT_TRUE(x.pressInBox(QStringLiteral("Speichern unter"), QStringLiteral("Escape"))) << "no dialog again";
    EXPECT_EQ(readFile(work.filePath(QStringLiteral("zwei.fcd"))), second);

    // Saving onto the cut file itself asks too; "Nein" (Return) writes nothing.
    const QByteArray cut = readFile(work.filePath(QStringLiteral("halb.fcd")));
    x.keysIn(editor, QStringLiteral("ctrl+s"));
    ASSERT_FALSE(x.waitForWindow(QStringLiteral("Sicherheitsabfrage")).isEmpty()) << "the cut file's save is not asked";
    shot(QStringLiteral("unvollstaendig-speichern-") + design);
    ASSERT_TRUE(x.pressInBox(QStringLiteral("Sicherheitsabfrage"), QStringLiteral("Return")));
    EXPECT_EQ(readFile(work.filePath(QStringLiteral("halb.fcd"))), cut);
    EXPECT_EQ(program.state(), QProcess::Running);
}
