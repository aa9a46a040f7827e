/*
 * Builds a program folder for the skill window and detail pane tests and loads it.
 * writeSkillsProgramFolder turns the rows into an INI-style skills file through skillsIniText. It
 * also writes the class, attribute, chapter and language files and a picture map whose "Skills"
 * entries each get a generated picture. It adds the five cost icons, a style file and one picture
 * per skill except Schlag. Then it loads language, skin and catalogue. Tests pass skillsFolderRows
 * or a changed copy. The sizes, files and costs defined here are the values tests compare
 * positions, picture paths and pane contents against.
 */
#pragma once
// A program folder for the skill list window and the detail panes: a six-skill catalogue, the
// language texts the windows show, the "Skills" section of the picture map with real pictures,
// the cost icons and a style file.
#include "browsing/BrowsingFixtures.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "support/GuiTestTools.h"
#include "support/ProgramFolder.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

#include <vector>

namespace bvt::test {

// The catalogue rows of the folder, in catalogue order. Schlag has no picture file.
inline std::vector<SkillRow> skillsFolderRows()
{
    // Costs run upkeep, energy, activation, recharge and adrenaline, the same order as
    // kCostIconFiles. Zorn has no cost at all, and Schlag has only adrenaline.
    return {
        {"Feuerball",
         "Magier",
         "Standard",
         "Feuermagie",
         "Kapitel Eins",
         "101",
         "Verursacht 5..17 Schaden",
         "feuerball.jpg",
         {"0", "10", "0", "20", "0"}},
        {"Heilung",
         "M\xF6nch",
         "Elite-Fertigkeit",
         "Heilgebete",
         "Kapitel Zwei",
         "102",
         "Heilt +5..10 Leben und 3..4 mehr",
         "heilung.jpg",
         {"0", "5", "2", "8", "0"}},
        {"Schlag",
         "Krieger",
         "Standard",
         "St\xE4rke",
         "Kapitel Eins",
         "103",
         "Ein Schlag",
         "schlag.jpg",
         {"0", "0", "0", "0", "4"}},
        {"Blitz",
         "Magier",
         "Elite-Fertigkeit",
         "Luftmagie",
         "Kapitel Zwei",
         "104",
         "Trifft 2..3 Gegner",
         "blitz.jpg",
         {"1", "15", "1", "10", "0"}},
        {"Aura",
         "M\xF6nch",
         "Standard",
         "Heilgebete",
         "Kapitel Eins",
         "105",
         "Eine Aura",
         "aura.jpg",
         {"0", "10", "0", "30", "0"}},
        {"Zorn",
         "Krieger",
         "Elite-Fertigkeit",
         "St\xE4rke",
         "Kapitel Zwei",
         "106",
         "Kein Aufwand",
         "zorn.jpg",
         {"0", "0", "0", "0", "0"}},
    };
}

inline QByteArray skillsIniText(const std::vector<SkillRow> &rows)
{
    // Key 0 of [Info] holds the last section index, not the count: six rows give "0=5".
    QByteArray text = "[Info]\n0=" + QByteArray::number(qsizetype(rows.size()) - 1) + "\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SkillRow &r = rows[i];
        // The eight text fields fill keys 0 to 7. The trailing empty cell writes an empty key 8,
        // so the costs start at key 9.
        const QByteArray cells[] = {r.name,   r.cls,         r.type,    r.attribute, r.chapter,
                                    r.number, r.description, r.picture, {}};
        text += "[" + QByteArray::number(qsizetype(i)) + "]\n";
        for (int c = 0; c < 9; ++c)
            text += QByteArray::number(c) + "=" + cells[c] + "\n";
        for (int c = 0; c < 5; ++c)
            text += QByteArray::number(9 + c) + "=" + r.costs[size_t(c)] + "\n";
    }
    return text;
}

// The German filter placeholders followed by every text the skill window and its pane show, one
// key per line.
inline const QByteArray kSkillsLanguage =
    kGermanFilterTexts
    + "SkillSource=Quelle: Datenbank\nSkillDatabase=Fertigkeiten\nLoadingSkilllist=Lade Liste\n"
      "Filtering=Filtere\nPleaseWait=Bitte warten\nSkillUpkeep=Unterhalt\nSkillEnergy=Energie\n"
      "SkillActivation=Aktivierung\nSkillRecharge=Wiederaufladung\nSkillAdrenaline=Adrenalin\n"
      "ErrorLists=Listen fehlen\nErrorCloseUpdate=Updater offen\n";

// The pictures of the design, by picture-map key of the "Skills" section.
struct DesignPicture {
    const char *key;
    const char *file;
    QSize size;
};
// Each size is the size the window places the control at, so a wrong picture shows up as a wrong
// geometry.
inline const DesignPicture kSkillsPictures[] = {
    {"ImBackground", "form_skills.jpg", QSize(585, 649)},
    {"ImClose", "button_close.jpg", QSize(22, 22)},
    {"ImCloseOn", "button_close_on.jpg", QSize(22, 22)},
    {"ImBottom", "skill_empty.jpg", QSize(64, 64)},
    {"BtCol1", "col1.jpg", QSize(156, 20)},
    {"BtCol1On", "col1_on.jpg", QSize(156, 20)},
    {"BtCol2", "col2.jpg", QSize(82, 20)},
    {"BtCol2On", "col2_on.jpg", QSize(82, 20)},
    {"BtCol3", "col3.jpg", QSize(141, 20)},
    {"BtCol3On", "col3_on.jpg", QSize(141, 20)},
    {"BtCol4", "col4.jpg", QSize(75, 20)},
    {"BtCol4On", "col4_on.jpg", QSize(75, 20)},
    {"BtCol5", "col5.jpg", QSize(99, 20)},
    {"BtCol5On", "col5_on.jpg", QSize(99, 20)},
};
// Cost icons are 16 wide and 18 high; the pane's label offsets are checked against this width.
inline constexpr QSize kCostIconSize(16, 18);
inline const char *const kCostIconFiles[] = {"skills_info_upkeep.jpg", "skills_info_energy.jpg",
                                             "skills_info_activation.jpg", "skills_info_recharge.jpg",
                                             "skills_info_adrenaline.jpg"};

inline QString designFile(const ProgramFolder &folder, const QByteArray &file)
{
    // Design pictures live under gfx/design; the file name is taken as Latin-1.
    return folder.path(QStringLiteral("gfx/design/")) + QString::fromLatin1(file);
}

// Writes the whole folder and loads language, picture map and catalogue. mainSection: extra
// picture-map lines (for the main window).
inline void writeSkillsProgramFolder(const ProgramFolder &folder, const std::vector<SkillRow> &rows,
                                     const QByteArray &mainSection = {})
{
    folder.writeData(QStringLiteral("res/skills.txt"), skillsIniText(rows));
    // Three classes, so the last index is 2.
    folder.writeData(QStringLiteral("res/classes.txt"), "[Info]\n0=2\n[Klassen]\n0=Magier\n1=M\xF6nch\n2=Krieger\n");
    // Each class section lists its attributes with "Info" next to them; Magier has two attributes,
    // the others one.
    folder.writeData(QStringLiteral("res/attributes.txt"),
                     "[Magier]\nInfo=1\n0=Feuermagie\n1=Luftmagie\n[M\xF6nch]\nInfo=0\n0=Heilgebete\n"
                     "[Krieger]\nInfo=0\n0=St\xE4rke\n");
    folder.writeData(QStringLiteral("res/chapters.txt"), "[Info]\n0=1\n[Kapitel]\n0=Kapitel Eins\n1=Kapitel Zwei\n");
    folder.writeData(QStringLiteral("res/languages.txt"), "[Info]\nBVT=1\n[Deutsch]\n" + kSkillsLanguage);
    // The picture map starts with a [Backgrounds] section and then opens [Skills], so the keys
    // added below land in [Skills].
    QByteArray map = "[Backgrounds]\nHello=1\n[Skills]\n";
    for (const DesignPicture &p : kSkillsPictures) {
        map += QByteArray(p.key) + "=" + p.file + "\n";
        // Each design picture is written in dark blue at the size the window expects.
        writePicture(designFile(folder, p.file), Qt::darkBlue, p.size);
    }
    // Extra main-window lines go after the Skills entries.
    folder.writeData(QStringLiteral("res/backgrounds.txt"), map + mainSection);
    for (const char *icon : kCostIconFiles)
        writePicture(designFile(folder, icon), Qt::yellow, kCostIconSize);
    // Written raw with CR LF line ends; the font is the one the window tests expect the labels to
    // use.
    folder.writeRaw(QStringLiteral("gfx/design/style.ini"),
                    "[Font]\r\nName=DejaVu Sans\r\nSize=9\r\nColor=16777215\r\nBackground=5592405\r\n");
    // Schlag gets no picture file, so selecting it falls back to the design's empty picture.
    for (const SkillRow &r : rows)
        if (r.name != "Schlag")
            writePicture(folder.path(QStringLiteral("gfx/skills/")) + QString::fromLatin1(r.picture), Qt::red,
                         QSize(64, 64));
    // Language and skin load before the catalogue; ListsLoaded then confirms that all lists came
    // in.
    EXPECT_TRUE(LoadLanguageAndSkin());
    catalogue().LoadCatalogue();
    EXPECT_TRUE(ListsLoaded());
}

} // namespace bvt::test
