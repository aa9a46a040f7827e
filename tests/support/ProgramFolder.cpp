/*
 * Gives each test a temporary program folder and per-user folder, and points APPDATA and the
 * application folder into it for the object's lifetime. Construction and destruction both reset
 * the run state, language, design path and catalogue, so state left by one test does not reach the
 * next. The environment is restored afterwards, and APPDATA is unset again when it was not set
 * before. Data files are written and read through IniModel in their scrambled form, and
 * writeSmallProgramFolder fills a folder with a minimal consistent catalogue.
 */
#include "support/ProgramFolder.h"

#include "platform/core/Environment.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/RunState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bvt::test {

static void resetProcessState()
{
    resetRunState();
    resetLanguageAndSkin();
    resetDesignPath();
    catalogue().clear();
}

ProgramFolder::ProgramFolder()
{
    EXPECT_TRUE(m_dir.isValid());
    // Both presence and value are saved because an empty APPDATA differs from an unset one; the
    // destructor restores whichever it was.
    m_hadAppData = qEnvironmentVariableIsSet("APPDATA");
    m_oldAppData = qgetenv("APPDATA");
    QDir(m_dir.path()).mkpath(QStringLiteral("appdata"));
    // Per-user files the program writes land under the temporary folder, beside program.
    qputenv("APPDATA", QFile::encodeName(m_dir.path() + QStringLiteral("/appdata")));
    setApplicationFolderOverride(m_dir.path() + QStringLiteral("/program"));
    QDir(m_dir.path()).mkpath(QStringLiteral("program"));
    resetProcessState();
}

ProgramFolder::~ProgramFolder()
{
    resetProcessState();
    setApplicationFolderOverride({});
    if (m_hadAppData)
        qputenv("APPDATA", m_oldAppData);
    else
        qunsetenv("APPDATA");
}

QString ProgramFolder::path(const QString &relative) const
{
    // relative is appended as it stands, so it must not start with '/'; an empty relative gives
    // the program folder with a trailing slash.
    return m_dir.path() + QStringLiteral("/program/") + relative;
}

void ProgramFolder::writeRaw(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // ASSERT_TRUE in a void helper returns only from this function, and the test continues.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
    file.write(bytes);
}

void ProgramFolder::writeData(const QString &relative, const QByteArray &plainIni) const
{
    IniModel model;
    model.loadPlainText(plainIni);
    // The plain text is parsed and then serialised again, so readData gives the model's own form
    // with "\n" line ends, not the original bytes.
    writeRaw(relative, scrambledBytes(model));
}

QByteArray ProgramFolder::readRaw(const QString &relative) const
{
    QFile file(path(relative));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray ProgramFolder::readData(const QString &relative) const
{
    IniModel model;
    loadScrambledBytes(model, readRaw(relative));
    return model.writeOut("\n");
}

bool ProgramFolder::exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

void writeSmallProgramFolder(const ProgramFolder &folder, const DemoFolderOptions &options)
{
    // Info 0=2 is the last row index, so there are three skill rows, 0 to 2, each filling columns
    // 0 to 13. Their classes, attributes and chapters match the files below.
    folder.writeData(QStringLiteral("res/skills.txt"),
                     "[Info]\n0=2\n"
                     "[0]\n0=Feuerball\n1=Magier\n2=Standard\n3=Feuermagie\n4=Kapitel Eins\n5=101\n6=Verursacht 5..17 "
                     "Schaden\n7=feuerball.jpg\n8=\n9=0\n10=10\n11=1\n12=20\n13=0\n"
                     "[1]\n0=Heilung\n1=M\xF6nch\n2=Elite-Fertigkeit\n3=Heilgebete\n4=Kapitel Zwei\n5=102\n6=Heilt "
                     "+5..10 Leben\n7=heilung.jpg\n8=\n9=0\n10=5\n11=2\n12=8\n13=0\n"
                     "[2]\n0=Schlag\n1=Krieger\n2=Standard\n3=St\xE4rke\n4=Kapitel Eins\n5=103\n6=Ein "
                     "Schlag\n7=schlag.jpg\n8=\n9=0\n10=0\n11=0\n12=0\n13=4\n");
    // Last index 3 gives four classes; Keine has Info=-1 in attributes.txt, so it has no
    // attributes.
    folder.writeData(QStringLiteral("res/classes.txt"),
                     "[Info]\n0=3\n[Klassen]\n0=Magier\n1=M\xF6nch\n2=Krieger\n3=Keine\n");
    folder.writeData(QStringLiteral("res/attributes.txt"),
                     "[Magier]\nInfo=0\n0=Feuermagie\n[M\xF6nch]\nInfo=0\n0=Heilgebete\n[Krieger]\nInfo=0\n0="
                     "St\xE4rke\n[Keine]\nInfo=-1\n");
    // Both chapter names occur in column 4 of the skill rows.
    folder.writeData(QStringLiteral("res/chapters.txt"), "[Info]\n0=1\n[Kapitel]\n0=Kapitel Eins\n1=Kapitel Zwei\n");
    folder.writeData(
        QStringLiteral("res/languages.txt"),
        "[Info]\nBVT=1\n[Deutsch]\nFilterClass=Klassenfilter\nFilterType=Typfilter\nFilterAttribute=Attributfilter\n"
        "FilterChapter=Kapitelfilter\nErrorLists=Die Listen fehlen\nPleaseWait=Bitte warten\n");
    folder.writeData(QStringLiteral("res/backgrounds.txt"),
                     "[Backgrounds]\nHello=1\n[Main]\nImBackground=form_main.jpg\nImClose=button_close.jpg\nImCloseOn="
                     "button_close_on.jpg\n");
    folder.writeData(QStringLiteral("res/graphics.txt"),
                     "[Design]\nInfo=0\n0=form_main.jpg\n[Font]\nInfo=0\n0=font.ttf\n[Custom]\nInfo=-1\n");
    // The design files hold a few placeholder bytes, not real images or fonts.
    folder.writeRaw(QStringLiteral("gfx/design/form_main.jpg"), "jpg");
    folder.writeRaw(QStringLiteral("gfx/design/font.ttf"), "ttf");
    // style.ini is written raw with CRLF line ends, not in the scrambled form.
    folder.writeRaw(QStringLiteral("gfx/design/style.ini"),
                    "[Font]\r\nName=DejaVu Sans\r\nFile=font.ttf\r\nSize=9\r\n");
    // With pictures false, gfx/skills stays empty although the skill rows still name pictures.
    if (options.pictures)
        for (const char *p : {"feuerball.jpg", "heilung.jpg", "schlag.jpg"})
            folder.writeRaw(QStringLiteral("gfx/skills/") + QLatin1String(p), "jpg");
}

} // namespace bvt::test
