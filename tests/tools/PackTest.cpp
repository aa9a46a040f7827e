// bvt-tool pack and synth: the demo sources packed into a service tree, checked the way the
// program uses the tree (lists unscrambled, files fetched by their list names, checksums compared).
#include "Commands.h"
#include "Pack.h"
#include "ProgramIcon.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/ProgramFiles.h"
#include "browsing/core/DetailPane.h"
#include "network/core/ReleaseManifest.h"
#include "network/core/ServicePaths.h"
#include "startup/core/StartupChecks.h"
#include "support/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

namespace bvt::test {
namespace {

// The tools URL passed to pack. The tests only compare it as text (UpdateInfo is this URL plus
// "news.html") and never fetch from it.
const QString kToolsUrl = QStringLiteral("http://127.0.0.1:9/bvt/");

QString demoSource() { return QStringLiteral(BVT_SOURCE_DIR "/data/demo"); }

// A file that cannot be read gives empty bytes, so a missing file compares as empty instead of
// failing at once.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first, so any relative path inside a tree can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failing ASSERT inside this void helper only returns from the helper; the calling test goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Gives the hex form, 32 characters, which is how the lists store checksums.
QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

IniModel readList(const QString &tree, const QString &name)
{
    IniModel model;
    // The lists in bvt/updates are stored scrambled, and loadScrambledBytes reads them into an
    // IniModel. A missing list yields empty bytes.
    loadScrambledBytes(model, readBytes(tree + QStringLiteral("/bvt/updates/") + name));
    return model;
}

struct ToolRun {
    int code = 0;
    QString out, err;
};

ToolRun runTool(const QStringList &args)
{
    ToolRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    // Runs the tool in this process with the full argument list, command name first. The streams
    // are flushed before returning, as runDiff does.
    run.code = tool::run(args, out, err);
    out.flush();
    err.flush();
    return run;
}

// Every file below root: relative path -> bytes.
std::map<QString, QByteArray> filesBelow(const QString &root)
{
    // Keyed by path relative to root. Two such maps therefore compare file by file in sorted
    // order, with the bytes as values.
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = readBytes(path);
    }
    return files;
}

void copyFolder(const QString &from, const QString &to)
{
    // Only files are copied, so an empty folder in the source does not reappear in the copy.
    for (const auto &[relative, bytes] : filesBelow(from))
        writeBytes(to + QLatin1Char('/') + relative, bytes);
}

// Fills a program folder from a service tree the way the program's downloads do: the lists by
// their service paths, the design files by the names in the design list, the skill pictures by
// the names in SkillTable column 7.
void installFromTree(const QString &tree, const ProgramFolder &folder)
{
    // Each pair maps a list's name on the service to its place in the program folder; version.php
    // becomes res/info.txt.
    const std::pair<const char *, const char *> lists[] = {
        {"skilllist.php", "res/skills.txt"},         {"professionlist.php", "res/classes.txt"},
        {"attributelist.php", "res/attributes.txt"}, {"campaignlist.php", "res/chapters.txt"},
        {"graphiclist.php", "res/graphics.txt"},     {"backgroundlist.php", "res/backgrounds.txt"},
        {"languagelist.php", "res/languages.txt"},   {"version.php", "res/info.txt"}};
    for (const auto &[service, local] : lists)
        folder.writeRaw(QLatin1String(local),
                        readBytes(tree + QStringLiteral("/bvt/updates/") + QLatin1String(service)));

    const IniModel graphics = readList(tree, QStringLiteral("graphiclist.php"));
    // Design and Font entries both come from bvt/design/ and go to gfx/design/. Custom entries
    // keep any sub-folder in their names.
    const std::tuple<const char *, const char *, const char *> sections[] = {{"Design", "bvt/design/", "gfx/design/"},
                                                                             {"Font", "bvt/design/", "gfx/design/"},
                                                                             {"Custom", "bvt/custom/", "gfx/custom/"}};
    for (const auto &[section, service, local] : sections) {
        // Each section's Info value holds its last index, and the entries are numbered 0..last. A
        // missing section reads as -1, so the loop is skipped.
        const int last = graphics.readInteger(section, "Info", -1);
        for (int i = 0; i <= last; ++i) {
            const QString name = fromAnsi(graphics.readString(section, QByteArray::number(i), ""));
            folder.writeRaw(QLatin1String(local) + name,
                            readBytes(tree + QLatin1Char('/') + QLatin1String(service) + name));
        }
    }
    const IniModel skills = readList(tree, QStringLiteral("skilllist.php"));
    // [Info] 0 is the last row index of the skill list. Column 7 of each row gives the picture
    // file that is fetched from skilldb/images/skills/.
    const int last = skills.readInteger("Info", "0", -1);
    for (int r = 0; r <= last; ++r) {
        const QString picture = fromAnsi(skills.readString(QByteArray::number(r), "7", ""));
        folder.writeRaw(QStringLiteral("gfx/skills/") + picture,
                        readBytes(tree + QStringLiteral("/skilldb/images/skills/") + picture));
    }
}

// A JPEG at the path, of the given size (0 × 0: any size).
void expectJpeg(const QString &path, int width, int height)
{
    QImageReader reader(path);
    // Requires that the reader recognises the file as JPEG and that it decodes. A width of 0 skips
    // the size check.
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    if (width > 0) {
        EXPECT_EQ(image.size(), QSize(width, height)) << path.toStdString();
    }
}

QColor averageColour(const QString &path)
{
    // Converted to RGB32 so that pixel() gives plain RGB values. The channels are summed in qint64
    // over every pixel and divided with integer division.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const qint64 n = qint64(image.width()) * image.height();
    // An empty or unreadable image gives an invalid QColor instead of dividing by zero.
    return n == 0 ? QColor() : QColor(int(r / n), int(g / n), int(b / n));
}

// The demo sources packed once for the tests that only read the tree.
class PackedDemo : public ::testing::Test {
protected:
    // pack runs once for the whole suite into a temporary folder. SetUp then fails each test at
    // its start if that one run failed, showing its stderr.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_run = runTool({QStringLiteral("pack"), demoSource(), tree(), QStringLiteral("--tools-url"), kToolsUrl});
    }
    // Deleting the QTemporaryDir removes the packed tree after the last test of the suite.
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override { ASSERT_EQ(s_run.code, 0) << s_run.err.toStdString(); }

    // Returns "<temporary>/tree", or a path inside it when relative is given.
    static QString tree(const QString &relative = {})
    {
        return s_dir->path() + QStringLiteral("/tree") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }

    // Static inline members share one packed tree and one run result among all tests of the
    // fixture.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline ToolRun s_run;
};

TEST_F(PackedDemo, CatalogueLoadsThroughAProgramFolder)
{
    ProgramFolder folder;
    // installFromTree fills the program folder before LoadCatalogue reads the lists from it.
    installFromTree(tree(), folder);
    Catalogue &cat = catalogue();
    cat.LoadCatalogue();

    ASSERT_TRUE(cat.ListsLoaded());
    EXPECT_GE(cat.rowCount(), 90);
    EXPECT_LE(cat.rowCount(), 110);
    EXPECT_EQ(cat.classList().size(), 10);
    EXPECT_EQ(cat.classList().at(cat.classList().size() - 1), QByteArrayView("Keine"));
    EXPECT_EQ(cat.chapterList().size(), 4);
    EXPECT_EQ(countMissingSkillPictures(), 0);

    // The filters compare exactly, so every grouping text of a row must be an entry of its list.
    const auto exactIndex = [](const TextList &list, QByteArrayView text) {
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i) == text)
                return i;
        return -1;
    };
    std::set<QByteArray> classesUsed, types, numbers, pictures;
    std::set<int> costsUsed;
    bool rangeAtStart = false, plusRange = false, twoRanges = false;
    // Matches value ranges such as "5..17" in a description.
    static const QRegularExpression range(QStringLiteral("\\d+\\.\\.\\d+"));
    for (int r = 0; r < cat.rowCount(); ++r) {
        SCOPED_TRACE(fromAnsi(cat.cell(Catalogue::Name, r)).toStdString());
        const QByteArrayView cls = cat.cell(Catalogue::Class, r);
        EXPECT_GE(exactIndex(cat.classList(), cls), 0);
        EXPECT_GE(exactIndex(cat.chapterList(), cat.cell(Catalogue::Chapter, r)), 0);
        const int attribute = exactIndex(cat.attributeList(), cat.cell(Catalogue::Attribute, r));
        ASSERT_GE(attribute, 0);
        // attributeClassList runs parallel to attributeList: the same index gives the attribute's
        // class, which must equal the row's class.
        EXPECT_EQ(cat.attributeClassList().at(attribute), cls) << "attribute of another class";
        classesUsed.insert(cls.toByteArray());
        types.insert(cat.cell(Catalogue::Type, r).toByteArray());
        bool numeric = false;
        // The skill number must parse as an integer, and below it must also be unique among all
        // rows.
        cat.cell(Catalogue::Number, r).toByteArray().toInt(&numeric);
        EXPECT_TRUE(numeric);
        EXPECT_TRUE(numbers.insert(cat.cell(Catalogue::Number, r).toByteArray()).second) << "skill number used twice";
        EXPECT_TRUE(pictures.insert(cat.cell(Catalogue::Picture, r).toByteArray()).second) << "picture used twice";
        // Upkeep to Adrenaline are consecutive columns, and every cell among them must be filled.
        // costsUsed collects each column that is not "0" in at least one row; the 5 expected below
        // is the number of those columns.
        for (int c = Catalogue::Upkeep; c <= Catalogue::Adrenaline; ++c) {
            EXPECT_FALSE(cat.cell(c, r).isEmpty());
            if (cat.cell(c, r) != QByteArrayView("0"))
                costsUsed.insert(c);
        }
        const QString description = fromAnsi(cat.cell(Catalogue::Description, r));
        // The three flags make sure the demo contains each form of range: one at the very start of
        // a description, one after a "+", and two in the same text.
        rangeAtStart |= description.indexOf(range) == 0;
        plusRange |= description.contains(QRegularExpression(QStringLiteral("\\+\\d+\\.\\.\\d+")));
        twoRanges |= description.count(range) >= 2;
    }
    // The counts match only if every class in the list is used by at least one row.
    EXPECT_EQ(classesUsed.size(), size_t(cat.classList().size())) << "a class without skills";
    EXPECT_EQ(types, (std::set<QByteArray>{"Elite-Fertigkeit", "Standard"}));
    EXPECT_EQ(costsUsed.size(), 5u) << "every cost kind appears";
    EXPECT_TRUE(rangeAtStart);
    EXPECT_TRUE(plusRange);
    EXPECT_TRUE(twoRanges);
}

TEST_F(PackedDemo, EachSkillChecksumIsTheMd5OfItsDrawnPicture)
{
    const IniModel skills = readList(tree(), QStringLiteral("skilllist.php"));
    const int last = skills.readInteger("Info", "0", -1);
    // The skill list must have at least one row.
    ASSERT_GE(last, 0);
    for (int r = 0; r <= last; ++r) {
        const QByteArray row = QByteArray::number(r);
        const QString picture =
            tree(QStringLiteral("skilldb/images/skills/") + fromAnsi(skills.readString(row, "7", "")));
        SCOPED_TRACE(picture.toStdString());
        // Column 8 holds the hex MD5 of the picture file named in column 7, and the picture must
        // be a 65 × 65 JPEG.
        const QByteArray stored = skills.readString(row, "8", "");
        EXPECT_EQ(stored.size(), 32);
        EXPECT_EQ(stored, md5(readBytes(picture)));
        expectJpeg(picture, 65, 65);

        // Every skill has a page named bvt-skill<number>.html. It must contain the skill's name,
        // HTML-escaped, and a link to its picture.
        const QByteArray page = readBytes(
            tree(QStringLiteral("skilldb/bvt-skill%1.html").arg(QString::fromLatin1(skills.readString(row, "5", "")))));
        EXPECT_TRUE(page.contains(fromAnsi(skills.readString(row, "0", "")).toHtmlEscaped().toUtf8()));
        EXPECT_TRUE(page.contains("images/skills/" + skills.readString(row, "7", "")));
    }
}

TEST_F(PackedDemo, GraphicListNamesEveryDesignFileWithItsChecksum)
{
    const IniModel graphics = readList(tree(), QStringLiteral("graphiclist.php"));
    // listed maps each file's path in the tree to the checksum the list gives for it. names keeps
    // the raw names per section for the checks further down.
    std::map<QString, QByteArray> listed; // tree path -> MD5 from the list
    std::map<QByteArray, std::vector<QByteArray>> names;
    const std::pair<const char *, const char *> sections[] = {
        {"Design", "bvt/design/"}, {"Font", "bvt/design/"}, {"Custom", "bvt/custom/"}};
    for (const auto &[section, folder] : sections) {
        // A missing section or a negative Info fails here, so every section must list at least one
        // file.
        const int last = graphics.readInteger(section, "Info", -2);
        ASSERT_GE(last, 0) << section;
        for (int i = 0; i <= last; ++i) {
            const QByteArray name = graphics.readString(section, QByteArray::number(i), "");
            EXPECT_TRUE(isSafeRelativePath(name)) << name.toStdString();
            names[section].push_back(name);
            // emplace returns false for a path that is already present. Because Design and Font
            // both point into bvt/design/, this also catches the same file named in both sections.
            EXPECT_TRUE(listed
                            .emplace(QLatin1String(folder) + fromAnsi(name),
                                     graphics.readString(section, QByteArray::number(i) + "H", ""))
                            .second)
                << "listed twice: " << name.toStdString();
        }
    }
    // Exactly the files written, each with its checksum.
    std::map<QString, QByteArray> written;
    for (const auto &[relative, bytes] : filesBelow(tree(QStringLiteral("bvt/design"))))
        written[QStringLiteral("bvt/design/") + relative] = md5(bytes);
    for (const auto &[relative, bytes] : filesBelow(tree(QStringLiteral("bvt/custom"))))
        written[QStringLiteral("bvt/custom/") + relative] = md5(bytes);
    // Equal in both directions: every listed file was written with exactly that checksum, and no
    // file under bvt/design or bvt/custom is missing from the list.
    EXPECT_EQ(listed, written);

    const auto &design = names["Design"];
    EXPECT_NE(std::find(design.begin(), design.end(), "style.ini"), design.end());
    EXPECT_EQ(names["Font"], std::vector<QByteArray>{"DejaVuSans.ttf"});
    // The font in the tree is a byte copy of the system's DejaVuSans.ttf, so this test needs that
    // font file installed.
    EXPECT_EQ(readBytes(tree(QStringLiteral("bvt/design/DejaVuSans.ttf"))),
              readBytes(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
    bool nested = false;
    for (const QByteArray &name : names["Custom"]) {
        EXPECT_TRUE(name.startsWith("nacht/")) << name.toStdString();
        // Two slashes, as in "nacht/a/b", mean a file inside a sub-folder of the custom design,
        // and at least one such file is required.
        nested |= name.count('/') >= 2;
    }
    EXPECT_TRUE(nested) << "a file in a sub-folder of the custom design";
}

TEST_F(PackedDemo, LanguageFileHoldsEveryKey)
{
    static const char *const keys[] = {
        "CreatingFolders",   "DeletingTempFiles", "CheckInternet",     "CheckUpdates",      "CheckFiles",
        "LoadingSkills",     "LoadingClasses",    "LoadingAttributes", "LoadingChapters",   "LoadingFonts",
        "ErrorLists",        "ErrorCloseUpdate",  "ErrorFileInUse",    "ErrorCloseWindows", "ErrorCloseChars",
        "UpdateInformation", "CurrentFile",       "AllFiles",          "LoadingImageList",  "LoadingDesignList",
        "SkillSource",       "SkillDatabase",     "LoadingSkilllist",  "PleaseWait",        "Filtering",
        "LoadingCharacter",  "CreatingCharacter", "SavingCharacter",   "FilterClass",       "FilterType",
        "FilterAttribute",   "FilterChapter",     "CharakterName",     "CharakterClass1",   "CharakterClass2",
        "ErrorChooseName",   "ErrorChooseClass",  "SkillUpkeep",       "SkillEnergy",       "SkillActivation",
        "SkillRecharge",     "SkillAdrenaline"};
    const IniModel languages = readList(tree(), QStringLiteral("languagelist.php"));
    EXPECT_TRUE(languages.valueExists("Info", "BVT"));
    for (const char *key : keys)
        EXPECT_FALSE(languages.readString("Deutsch", key, "").isEmpty()) << key;

    // The no-filter texts equal the fixed first entries of the filter boxes.
    const std::pair<const char *, const char *> fixed[] = {
        {"FilterClass", "Klassenfilter"},   {"FilterType", "Typfilter"},        {"FilterAttribute", "Attributfilter"},
        {"FilterChapter", "Kapitelfilter"}, {"CharakterName", "Charaktername"}, {"CharakterClass1", "1. Klasse"},
        {"CharakterClass2", "2. Klasse"}};
    // These texts must match exactly, because the filter boxes show them as their fixed first
    // entries.
    for (const auto &[key, text] : fixed)
        EXPECT_EQ(languages.readString("Deutsch", key, ""), QByteArray(text)) << key;
}

// One control of the picture map. The window is the section and the control the key; when hover is
// set, the hover picture is stored under the same key with "On" added.
struct MappedControl {
    const char *window;
    const char *control;
    int width, height; // 0: no size fixed for the control
    bool hover;
};

const MappedControl kMappedControls[] = {
    {"Start", "ImBackground", 345, 150, false},
    {"Start", "ImClose", 22, 22, false},
    {"Start", "ImMinimize", 22, 22, false},
    {"Main", "ImBackground", 400, 150, false},
    {"Main", "ImClose", 22, 22, true},
    {"Main", "ImMinimize", 22, 22, true},
    {"Main", "BtCreate", 129, 23, true},
    {"Main", "BtLoad", 129, 23, true},
    {"Main", "BtUpdate", 129, 23, true},
    {"Main", "BtList", 129, 23, true},
    {"Main", "BtSkin", 129, 23, true},
    {"Updates", "ImBackground", 345, 241, false},
    {"Updates", "ImClose", 22, 22, true},
    {"Updates", "BtUpdate", 153, 25, true},
    {"Updates", "BtAbort", 153, 25, true},
    {"Character", "ImBackground", 577, 649, false},
    {"Character", "ImClose", 22, 22, true},
    {"Character", "ImLeft", 65, 65, false},
    {"Character", "ImRight", 65, 65, false},
    {"Character", "BtSave", 137, 53, true},
    {"Character", "BtSaveAs", 137, 53, true},
    {"Character", "BtAdd", 33, 201, true},
    {"Character", "BtRemove", 33, 201, true},
    {"Character", "BtGoFgrLeft", 257, 25, true},
    {"Character", "BtGoFgrRight", 257, 25, true},
    {"Skills", "ImBackground", 585, 649, false},
    {"Skills", "ImClose", 22, 22, true},
    {"Skills", "ImBottom", 65, 65, false},
    {"Skills", "BtGoFgrBottom", 0, 0, true},
    {"Skills", "BtCol1", 156, 20, true},
    {"Skills", "BtCol2", 82, 20, true},
    {"Skills", "BtCol3", 141, 20, true},
    {"Skills", "BtCol4", 75, 20, true},
    {"Skills", "BtCol5", 99, 20, true},
    {"Names", "ImBackground", 300, 150, false},
    {"Names", "ImClose", 22, 22, true},
    {"Names", "BtCreate", 129, 25, true},
    {"Names", "BtAbort", 129, 25, true},
};

struct FixedPicture {
    const char *file;
    int width, height; // 0: a small icon
};

// Pictures used under fixed file names instead of through the map. They must exist in both
// designs; those with width 0 may be at most 24 × 24.
const FixedPicture kFixedPictures[] = {
    {"form_updates_yes.jpg", 345, 241},  {"form_updates_no.jpg", 345, 241},   {"button_update2.jpg", 153, 25},
    {"button_update2_off.jpg", 153, 25}, {"button_abort_off.jpg", 153, 25},   {"button_update_off.jpg", 129, 23},
    {"skills_info_upkeep.jpg", 0, 0},    {"skills_info_energy.jpg", 0, 0},    {"skills_info_activation.jpg", 0, 0},
    {"skills_info_recharge.jpg", 0, 0},  {"skills_info_adrenaline.jpg", 0, 0}};

TEST_F(PackedDemo, PictureMapDressesEveryControlInBothDesigns)
{
    const IniModel map = readList(tree(), QStringLiteral("backgroundlist.php"));
    EXPECT_TRUE(map.valueExists("Backgrounds", "Hello"));
    // Both designs are checked against the same map, so the custom design must supply every file
    // name the standard one uses.
    for (const char *design : {"bvt/design/", "bvt/custom/nacht/"}) {
        SCOPED_TRACE(design);
        for (const MappedControl &c : kMappedControls) {
            SCOPED_TRACE(std::string(c.window) + "/" + c.control);
            const QByteArray normal = map.readString(c.window, c.control, "");
            ASSERT_FALSE(normal.isEmpty());
            expectJpeg(tree(QLatin1String(design) + fromAnsi(normal)), c.width, c.height);
            if (!c.hover)
                continue;
            const QByteArray hover = map.readString(c.window, QByteArray(c.control) + "On", "");
            ASSERT_FALSE(hover.isEmpty());
            const QString hoverPath = tree(QLatin1String(design) + fromAnsi(hover));
            expectJpeg(hoverPath, c.width, c.height);
            // The hover picture must have the normal picture's size and must not be byte-identical
            // to it.
            EXPECT_EQ(QImage(hoverPath).size(), QImage(tree(QLatin1String(design) + fromAnsi(normal))).size());
            EXPECT_NE(readBytes(hoverPath), readBytes(tree(QLatin1String(design) + fromAnsi(normal))))
                << "hover looks like normal";
        }
        for (const FixedPicture &f : kFixedPictures) {
            const QString path = tree(QLatin1String(design) + QLatin1String(f.file));
            expectJpeg(path, f.width, f.height);
            if (f.width == 0) {
                const QSize size = QImage(path).size();
                EXPECT_TRUE(size.width() <= 24 && size.height() <= 24) << f.file;
            }
        }
    }
    // The custom design draws the same pictures in other colours.
    const QColor standard = averageColour(tree(QStringLiteral("bvt/design/form_main.jpg")));
    const QColor custom = averageColour(tree(QStringLiteral("bvt/custom/nacht/form_main.jpg")));
    // The sum of the three channel differences must exceed 30. For example, (100, 100, 100)
    // against (90, 90, 90) gives exactly 30 and would fail.
    EXPECT_GT(std::abs(standard.red() - custom.red()) + std::abs(standard.green() - custom.green())
                  + std::abs(standard.blue() - custom.blue()),
              30);
}

TEST_F(PackedDemo, DesignsPassTheStartupCheckAndNameTheirFonts)
{
    ProgramFolder folder;
    installFromTree(tree(), folder);
    // The startup check passes on the installed folder, and the standard design names DejaVu Sans
    // at size 9, with its font file present.
    EXPECT_TRUE(designAndLanguageCheck());
    EXPECT_EQ(GetText("FilterClass"), QByteArray("Klassenfilter"));
    EXPECT_EQ(GetStyleFontName(), QByteArray("DejaVu Sans"));
    EXPECT_TRUE(QFileInfo(GetDesignPath() + fromAnsi(GetStyleFontFile())).isFile());
    EXPECT_EQ(GetStyleFontSize(), 9);

    // resetDesignPath is called before the settings file is written and before GetDesignPath is
    // asked again. The next call then follows Skin=nacht to gfx/custom/nacht/.
    resetDesignPath();
    writeBytes(settingsFilePath(), "[Settings]\r\nSkin=nacht\r\n");
    EXPECT_TRUE(GetDesignPath().endsWith(QStringLiteral("gfx/custom/nacht/")));
    EXPECT_EQ(GetStyleFontName(), QByteArray("DejaVu Serif"));
    EXPECT_TRUE(QFileInfo(GetDesignPath() + fromAnsi(GetStyleFontFile())).isFile());
    EXPECT_NE(GetStyleColor(true), 0x555555) << "the custom background colour is read";
}

TEST_F(PackedDemo, VersionAnswerOffersTheDemoAndItsInformationPage)
{
    const IniModel version = readList(tree(), QStringLiteral("version.php"));
    EXPECT_GE(version.readInteger("Info", "FullVersion", 0), 1);
    EXPECT_GE(version.readInteger("Info", "ImagVersion", 0), 1);
    const QByteArray skins = version.readString("Info", "CustomSkins", "");
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("bvt/custom/") + fromAnsi(skins))).isDir()) << skins.toStdString();
    // Without program files both checksums are present and empty.
    EXPECT_TRUE(version.valueExists("Info", "FullHash"));
    EXPECT_TRUE(version.valueExists("Info", "UpdateHash"));
    EXPECT_TRUE(version.readString("Info", "FullHash", "x").isEmpty());
    EXPECT_TRUE(version.readString("Info", "UpdateHash", "x").isEmpty());
    EXPECT_EQ(version.readString("Info", "UpdateInfo", ""), toAnsi(kToolsUrl + QStringLiteral("news.html")));
    EXPECT_TRUE(readBytes(tree(QStringLiteral("bvt/news.html"))).contains("<html"));
    // Without --program-files, pack publishes no bvt/programm folder.
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("bvt/programm"))));
}

TEST_F(PackedDemo, PackingAgainGivesTheSameBytes)
{
    QTemporaryDir dir;
    const QString again = dir.path() + QStringLiteral("/tree");
    // Packs the same sources into a second folder. Every file must match byte for byte, so the
    // output depends only on the sources and the arguments.
    const ToolRun run =
        runTool({QStringLiteral("pack"), demoSource(), again, QStringLiteral("--tools-url"), kToolsUrl});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto first = filesBelow(tree());
    const auto second = filesBelow(again);
    ASSERT_EQ(first.size(), second.size());
    for (const auto &[relative, bytes] : first) {
        const auto other = second.find(relative);
        ASSERT_NE(other, second.end()) << relative.toStdString();
        EXPECT_TRUE(other->second == bytes) << relative.toStdString();
    }
}

TEST_F(PackedDemo, UnpackLaysOutWhatTheProgramsDownloadsWouldFetch)
{
    ProgramFolder downloaded;
    installFromTree(tree(), downloaded);
    QTemporaryDir dir;
    const QString unpacked = dir.path() + QStringLiteral("/program");
    // unpack must write exactly the files, with the same bytes, that installFromTree fetches the
    // way the program does. The check command must then accept the result.
    const ToolRun run = runTool({QStringLiteral("unpack"), tree(), unpacked});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto expected = filesBelow(downloaded.path());
    const auto got = filesBelow(unpacked);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto &[relative, bytes] : expected) {
        const auto other = got.find(relative);
        ASSERT_NE(other, got.end()) << relative.toStdString();
        EXPECT_TRUE(other->second == bytes) << relative.toStdString();
    }
    const ToolRun check = runTool({QStringLiteral("check"), unpacked});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

// Each case damages a fresh copy of the tree: a skill picture deleted, a design file overwritten
// so its MD5 no longer matches the list, or a list deleted. unpack must exit with 1 and name the
// affected file.
TEST_F(PackedDemo, UnpackRefusesATreeWhoseFilesAreMissingOrAltered)
{
    const IniModel skills = readList(tree(), QStringLiteral("skilllist.php"));
    const QString picture = fromAnsi(skills.readString("0", "7", ""));
    const IniModel graphics = readList(tree(), QStringLiteral("graphiclist.php"));
    const QString design = fromAnsi(graphics.readString("Design", "0", ""));
    const struct {
        const char *what;
        QString file; // relative to the tree
        bool remove;
    } cases[] = {
        {"a skill picture is missing", QStringLiteral("skilldb/images/skills/") + picture, true},
        {"a design file differs from its list", QStringLiteral("bvt/design/") + design, false},
        {"a list is missing", QStringLiteral("bvt/updates/languagelist.php"), true},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString broken = dir.path() + QStringLiteral("/tree");
        copyFolder(tree(), broken);
        const QString target = broken + QLatin1Char('/') + c.file;
        if (c.remove)
            ASSERT_TRUE(QFile::remove(target)) << c.what;
        else
            writeBytes(target, "anders");
        const ToolRun run = runTool({QStringLiteral("unpack"), broken, dir.path() + QStringLiteral("/program")});
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_TRUE(run.err.contains(QFileInfo(c.file).fileName())) << c.what << ": " << run.err.toStdString();
    }
}

TEST_F(PackedDemo, UnpackSkipsListNamesThatWouldLeaveTheirFolder)
{
    QTemporaryDir dir;
    const QString hostile = dir.path() + QStringLiteral("/tree");
    copyFolder(tree(), hostile);
    IniModel graphics = readList(hostile, QStringLiteral("graphiclist.php"));
    // Adds one Custom entry. Info is raised by one, so the new index last+1 lies inside the
    // section.
    const int32_t last = graphics.readInteger("Custom", "Info", -1);
    graphics.writeInteger("Custom", "Info", last + 1);
    // From gfx/custom/ of the program folder and from bvt/custom/ of the tree, three levels up.
    graphics.writeString("Custom", QByteArray::number(last + 1), "../../../boese.txt");
    graphics.writeString("Custom", QByteArray::number(last + 1) + "H", md5("boese"));
    writeBytes(dir.path() + QStringLiteral("/boese.txt"), "boese");
    // The modified list is written back in scrambled form, as pack writes lists.
    writeBytes(hostile + QStringLiteral("/bvt/updates/graphiclist.php"), scrambledBytes(graphics));

    const ToolRun run = runTool({QStringLiteral("unpack"), hostile, dir.path() + QStringLiteral("/a/program")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // From a/program/gfx/custom/, three levels up is dir/a. The entry is skipped without an error:
    // the exit code stays 0 and no file appears there.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/a/boese.txt")));
}

TEST(ProgramIcon, EveryThemeSizeIsDrawnWithTransparentCorners)
{
    QTemporaryDir dir;
    const ToolRun run = runTool({QStringLiteral("icon"), dir.path(), QStringLiteral("brevant")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The icon command writes <size>x<size>/apps/<name>.png for each size programIconSizes
    // returns.
    for (int size : tool::programIconSizes()) {
        const QImage icon(dir.path() + QStringLiteral("/%1x%1/apps/brevant.png").arg(size));
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        // The corner pixel is fully transparent and the centre fully opaque. Together with the
        // colour count below, this rules out an empty or one-colour square.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
        std::set<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                colours.insert(icon.pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << size << ": a picture, not a blank square";
    }
    EXPECT_TRUE(QList<int>(tool::programIconSizes()).contains(48)) << "the size every desktop looks for";
}

TEST(Pack, PublishesSignedProgramFiles)
{
    // sodium_init returns 0 or 1 once libsodium is ready, and -1 on failure.
    ASSERT_GE(sodium_init(), 0);
    QTemporaryDir dir;
    const QString programs = dir.path() + QStringLiteral("/programs");
    const QByteArray bvt = QByteArray("MZ demo program ") + QByteArray(3000, '\x17');
    const QByteArray update = QByteArray("MZ demo restart program ") + QByteArray(1200, '\x42');
    writeBytes(programs + QStringLiteral("/BVT.exe"), bvt);
    writeBytes(programs + QStringLiteral("/update.exe"), update);
    const QString tree = dir.path() + QStringLiteral("/tree");
    const ToolRun run = runTool({QStringLiteral("pack"), demoSource(), tree, QStringLiteral("--program-files"),
                                 programs, QStringLiteral("--key"), QStringLiteral(BVT_DEMO_KEY_DIR)});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    const QByteArray publicKey =
        QByteArray::fromHex(readBytes(QStringLiteral(BVT_DEMO_KEY_DIR "/public.hex")).trimmed());
    ASSERT_EQ(publicKey.size(), int(crypto_sign_PUBLICKEYBYTES));
    // Checks a detached libsodium signature, crypto_sign_BYTES long, against the demo public key.
    // crypto_sign_verify_detached returns 0 only when it matches.
    const auto verifies = [&](const QByteArray &data, const QByteArray &signature) {
        return signature.size() == int(crypto_sign_BYTES)
               && crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                              reinterpret_cast<const unsigned char *>(data.constData()),
                                              static_cast<unsigned long long>(data.size()),
                                              reinterpret_cast<const unsigned char *>(publicKey.constData()))
                      == 0;
    };
    // The updater is published in two places; every published file has a .sig file next to it.
    const std::pair<const char *, QByteArray> published[] = {
        {"bvt/programm/BVT.exe", bvt}, {"bvt/programm/update.exe", update}, {"bvt/updates/update.exe", update}};
    for (const auto &[relative, original] : published) {
        SCOPED_TRACE(relative);
        const QByteArray served = readBytes(tree + QLatin1Char('/') + QLatin1String(relative));
        const QByteArray signature =
            readBytes(tree + QLatin1Char('/') + QLatin1String(relative) + QStringLiteral(".sig"));
        EXPECT_EQ(served, original);
        EXPECT_EQ(signature.size(), 64);
        EXPECT_TRUE(verifies(served, signature));
        QByteArray changed = served;
        // Flipping one bit of byte 10 must make the signature fail.
        changed[10] = char(changed[10] ^ 1);
        EXPECT_FALSE(verifies(changed, signature));
    }
    const IniModel version = readList(tree, QStringLiteral("version.php"));
    // The version answer carries the MD5 of each program file, where an unsigned tree leaves these
    // values empty.
    EXPECT_EQ(version.readString("Info", "FullHash", ""), md5(bvt));
    EXPECT_EQ(version.readString("Info", "UpdateHash", ""), md5(update));
}

TEST(Pack, BadArgumentsGiveAnErrorLine)
{
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out");
    const QString emptyDir = dir.path() + QStringLiteral("/empty");
    const QString programs = dir.path() + QStringLiteral("/programs");
    QDir().mkpath(emptyDir);
    writeBytes(programs + QStringLiteral("/BVT.exe"), "MZ");
    writeBytes(programs + QStringLiteral("/update.exe"), "MZ");
    const QString key = QStringLiteral(BVT_DEMO_KEY_DIR);
    const QString src = demoSource();
    // Exit code 2 marks usage errors: wrong argument count, an option without its value, an
    // unknown option, or --program-files without --key. Exit code 1 marks values or inputs that
    // are wrong: a bad release number, a missing or empty source, an empty program or key folder,
    // a malformed URL, or a missing --with folder. In every case stderr starts with "error: " and
    // stdout stays empty.
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"pack"}, 2},
        {{"pack", src}, 2},
        {{"pack", src, out, "extra"}, 2},
        {{"pack", src, out, "--key"}, 2},
        {{"pack", src, out, "--bogus", "x"}, 2},
        {{"pack", src, out, "--program-files", programs}, 2},
        {{"pack", src, out, "--release"}, 2},
        {{"pack", src, out, "--key", key, "--release", "-1"}, 1},
        {{"pack", src, out, "--key", key, "--release", "bald"}, 1},
        {{"pack", dir.path() + "/missing", out}, 1},
        {{"pack", emptyDir, out}, 1},
        {{"pack", src, out, "--program-files", emptyDir, "--key", key}, 1},
        {{"pack", src, out, "--program-files", programs, "--key", emptyDir}, 1},
        {{"pack", src, out, "--tools-url", "kein Ort"}, 1},
        {{"synth"}, 2},
        {{"synth", "viele", out}, 2},
        {{"synth", "0", out}, 2},
        {{"synth", "5", out, "--with"}, 2},
        {{"synth", "5", out, "--with", dir.path() + "/missing"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("error: "))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // No case may have written a version answer into OUT.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/bvt/updates/version.php")));
}

// A broken source stops pack before it touches an earlier tree.
TEST(Pack, BrokenSourceLeavesTheEarlierTreeAlone)
{
    // Each case names a file in a copy of the demo source, the text to replace, its replacement,
    // and a word the error message must contain.
    const struct {
        const char *file, *from, *to, *message;
    } cases[] = {
        {"backgrounds.txt", "BtListOn=button_list_on.jpg", "BtListOn=button_list_on.jpg\r\nImFoo=foo.jpg", "ImFoo"},
        {"backgrounds.txt", "BtSkin=button_skin.jpg", "BtSkin=../button_skin.jpg", "plain file name"},
        {"backgrounds.txt", "BtCreate=button_create.jpg", "BtCreate=button_new.jpg", "look different"},
        {"skills.txt", "7=skill_101.jpg\r\n", "7=../skill_101.jpg\r\n", "leaves its folder"},
        {"skills.txt", "5=102\r\n", "5=101\r\n", "used twice"},
        {"design/palette.ini", "Rahmen=#c9a45c", "Rahmen=goldig", "Rahmen"},
        {"design/style.ini", "File=DejaVuSans.ttf", "File=Nirgends.ttf", "Nirgends.ttf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to);
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        copyFolder(demoSource(), src);
        QByteArray text = readBytes(src + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_TRUE(text.contains(c.from));
        writeBytes(src + QLatin1Char('/') + QLatin1String(c.file), text.replace(c.from, c.to));
        const QString out = dir.path() + QStringLiteral("/out");
        // A marker file stands in for an earlier published tree in OUT, and it must survive the
        // failed pack unchanged.
        writeBytes(out + QStringLiteral("/bvt/updates/version.php"), "earlier tree");

        const ToolRun run = runTool({QStringLiteral("pack"), src, out});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("error: ")));
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_EQ(readBytes(out + QStringLiteral("/bvt/updates/version.php")), QByteArray("earlier tree"));
        // Only out and src may remain in the temporary folder, including hidden entries, so no
        // working folder of pack is left next to OUT.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({QStringLiteral("out"), QStringLiteral("src")}))
            << "nothing half-written is left beside OUT";
    }
}

// The paths of the files below root.
std::set<QString> pathsBelow(const QString &root)
{
    // Same walk as filesBelow, keeping only the relative paths.
    std::set<QString> paths;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.insert(QDir(root).relativeFilePath(it.next()));
    return paths;
}

// Packing over an earlier tree swaps the whole new tree in: a reader looking at OUT all the while
// sees every file of a tree at every moment, and afterwards nothing of the earlier one is left.
TEST(Pack, ReplacesAnEarlierTreeInOneStep)
{
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out");
    ToolRun run = runTool({QStringLiteral("pack"), demoSource(), out, QStringLiteral("--tools-url"),
                           QStringLiteral("http://127.0.0.1:1/bvt/")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // whole is the file set of a fresh tree. earlier is that set plus retired.php, which exists
    // only in the earlier tree.
    const std::set<QString> whole = pathsBelow(out);
    ASSERT_GT(whole.size(), 100u);
    writeBytes(out + QStringLiteral("/bvt/updates/retired.php"), "only in the earlier tree");
    const std::set<QString> earlier = pathsBelow(out);

    std::atomic<bool> packing = true;
    std::atomic<int> looks = 0;
    std::atomic<int> partial = 0;
    // While the second pack runs, this thread lists OUT again and again. Any listing equal to
    // neither set counts as partial. Clearing packing after runTool returns ends the loop, and
    // join waits for the last listing.
    std::thread reader([&] {
        while (packing) {
            const std::set<QString> seen = pathsBelow(out);
            partial += seen != whole && seen != earlier ? 1 : 0;
            ++looks;
        }
    });
    run = runTool({QStringLiteral("pack"), demoSource(), out, QStringLiteral("--tools-url"),
                   QStringLiteral("http://127.0.0.1:2/bvt/")});
    packing = false;
    reader.join();

    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // More than one listing shows the reader actually looked while pack was running.
    EXPECT_GT(looks, 1);
    EXPECT_EQ(partial, 0) << "a reader saw a tree in the making";
    EXPECT_EQ(pathsBelow(out), whole);
    EXPECT_TRUE(readBytes(out + QStringLiteral("/bvt/updates/version.php")).size() > 0);
    // Port 2 in UpdateInfo shows the content comes from the second pack, not the first.
    EXPECT_TRUE(
        readList(out, QStringLiteral("version.php")).readString("Info", "UpdateInfo", "").contains("127.0.0.1:2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out")})
        << "the earlier tree is gone";
    // OUT must be readable by other users, so that a web server running under another account can
    // serve it.
    EXPECT_TRUE(QFileInfo(out).permissions().testFlag(QFile::ReadOther))
        << "a web server of another user reads the tree";
}

// A link is what a publisher switches between finished trees; pack never writes through one.
TEST(Pack, RefusesALinkAsOutput)
{
    QTemporaryDir dir;
    const QString release = dir.path() + QStringLiteral("/release");
    writeBytes(release + QStringLiteral("/bvt/updates/version.php"), "published");
    // current is a symbolic link to release. pack must refuse it, leave the target's file
    // untouched, and keep the link.
    ASSERT_TRUE(QFile::link(release, dir.path() + QStringLiteral("/current")));
    const ToolRun run = runTool({QStringLiteral("pack"), demoSource(), dir.path() + QStringLiteral("/current")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("symbolic link"))) << run.err.toStdString();
    EXPECT_EQ(readBytes(release + QStringLiteral("/bvt/updates/version.php")), QByteArray("published"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/current")).isSymLink());
}

TEST(Pack, RefusesAFolderThatHoldsOtherFiles)
{
    QTemporaryDir dir;
    // A folder holding a file that is not part of a tree is refused. The error names the file, the
    // file is kept, and no bvt folder is created.
    writeBytes(dir.path() + QStringLiteral("/out/notes.txt"), "keep me");
    const ToolRun run = runTool({QStringLiteral("pack"), demoSource(), dir.path() + QStringLiteral("/out")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("notes.txt"))) << run.err.toStdString();
    EXPECT_EQ(readBytes(dir.path() + QStringLiteral("/out/notes.txt")), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/out/bvt")));
}

TEST(Synth, WritesASourceFolderThatPacks)
{
    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    const QString tree = dir.path() + QStringLiteral("/tree");
    // synth writes a source folder with 30 skills, taking the demo as its base, and pack must
    // accept that folder.
    ToolRun run = runTool({QStringLiteral("synth"), QStringLiteral("30"), src, QStringLiteral("--with"), demoSource()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = runTool({QStringLiteral("pack"), src, tree});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    ProgramFolder folder;
    installFromTree(tree, folder);
    catalogue().LoadCatalogue();
    EXPECT_TRUE(catalogue().ListsLoaded());
    EXPECT_EQ(catalogue().rowCount(), 30);
    EXPECT_EQ(countMissingSkillPictures(), 0);
    // The PictureMd5 column of each row must equal the MD5 of the picture installed for that row.
    for (int r = 0; r < catalogue().rowCount(); ++r)
        EXPECT_EQ(
            catalogue().cell(Catalogue::PictureMd5, r).toByteArray(),
            md5(folder.readRaw(QStringLiteral("gfx/skills/") + fromAnsi(catalogue().cell(Catalogue::Picture, r)))));
}

// The share page's catalogue: pieces of consecutive skill numbers, every skill in exactly one, each
// row with the value ranges the program marks in its description.
TEST(Synth, TheSharePageCatalogueComesInPiecesOfConsecutiveNumbers)
{
    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    const QString tree = dir.path() + QStringLiteral("/tree");
    ToolRun run =
        runTool({QStringLiteral("synth"), QStringLiteral("250"), src, QStringLiteral("--with"), demoSource()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = runTool({QStringLiteral("pack"), src, tree});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Reads a catalogue piece, or the index, from bvt/code/katalog/ of the packed tree.
    const auto json = [&](const QString &name) {
        return QJsonDocument::fromJson(readBytes(tree + QStringLiteral("/bvt/code/katalog/") + name));
    };
    const QJsonArray starts = json(QStringLiteral("index.json")).object()[QStringLiteral("pieces")].toArray();
    // 250 skills split into pieces of 100 give three pieces of 100, 100 and 50 rows. The index
    // lists the first skill number of each piece.
    ASSERT_EQ(starts.size(), 3);
    std::set<qint64> numbers;
    qint64 previous = -1;
    for (qsizetype p = 0; p < starts.size(); ++p) {
        const QJsonArray rows = json(QStringLiteral("%1.json").arg(p)).array();
        EXPECT_EQ(rows.size(), p < 2 ? 100 : 50);
        EXPECT_EQ(rows.at(0).toObject()[QStringLiteral("n")].toString().toLongLong(), starts.at(p).toInteger());
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            const qint64 number = row[QStringLiteral("n")].toString().toLongLong();
            // previous carries over from one piece to the next, so numbers must ascend across all
            // pieces. Together with the set of 250, every skill appears exactly once.
            EXPECT_GT(number, previous) << "ascending, no number twice";
            previous = number;
            numbers.insert(number);
            QJsonArray ranges;
            // The stored ranges must equal HighlightRanges of the description, each as [start,
            // length].
            for (const TextRange &r : HighlightRanges(QStringView(row[QStringLiteral("description")].toString())))
                ranges.append(QJsonArray{r.start, r.length});
            EXPECT_EQ(row[QStringLiteral("ranges")].toArray(), ranges) << number;
            // Every row carries five cost values.
            EXPECT_EQ(row[QStringLiteral("costs")].toArray().size(), 5);
        }
    }
    EXPECT_EQ(numbers.size(), 250u);
    // A fourth piece file must not exist.
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("/bvt/code/katalog/3.json")));
}

// pack --key signs a release manifest that names size and SHA-256 of the version answer, every
// list and the program files by the path each is fetched from.
TEST(Pack, KeySignsAReleaseManifestOfEveryFileTakenWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.path() + QStringLiteral("/out");
    const QString programs = dir.path() + QStringLiteral("/programs");
    writeBytes(programs + QStringLiteral("/BVT.exe"), "MZ program");
    writeBytes(programs + QStringLiteral("/update.exe"), "MZ updater");
    const ToolRun run = runTool({QStringLiteral("pack"), demoSource(), out, QStringLiteral("--program-files"), programs,
                                 QStringLiteral("--key"), QStringLiteral(BVT_DEMO_KEY_DIR), QStringLiteral("--release"),
                                 QStringLiteral("42")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto read = [&](const QString &relative) {
        // The paths in the manifest are relative to bvt/ of OUT.
        QFile file(out + QStringLiteral("/bvt/") + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QFile publicHex(QStringLiteral(BVT_DEMO_KEY_DIR "/public.hex"));
    ASSERT_TRUE(publicHex.open(QIODevice::ReadOnly));
    const QByteArray publicKey = QByteArray::fromHex(publicHex.readAll().trimmed());
    // verifiedManifest yields a value only when the signature in the .sig file matches the
    // manifest bytes under this public key.
    const auto manifest =
        verifiedManifest(read(releaseManifestPath()), read(releaseManifestPath() + QStringLiteral(".sig")), publicKey);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->number, 42);
    EXPECT_EQ(manifest->versions.fullVersion, 1);
    EXPECT_EQ(manifest->versions.customSkins, "nacht");
    // The expected files are the version answer, the three program files, every list, and the
    // share page with its catalogue. roles is sorted so that it can be compared with the key order
    // of files.
    QStringList roles = {versionPath(), programFilePath(), updaterProgramPath(), recoveryUpdatePath()};
    for (const ServiceFile &list : listFiles())
        roles << list.path;
    // The share page and its catalogue pieces: 100 demo skills make one piece.
    roles << QStringLiteral("code/index.html") << QStringLiteral("code/code.js") << QStringLiteral("code/code.css")
          << QStringLiteral("code/katalog/index.json") << QStringLiteral("code/katalog/0.json");
    roles.sort();
    EXPECT_EQ(QStringList(manifest->files.keys()), roles);
    for (const QString &role : roles) {
        const QByteArray bytes = read(role);
        // Each entry must give the file's exact size and the hex SHA-256 of its bytes.
        EXPECT_EQ(manifest->file(role), (ReleaseFile{bytes.size(), sha256Hex(bytes)})) << role.toStdString();
    }
    // Another file's bytes under the signature fail.
    QByteArray changed = read(releaseManifestPath());
    // Changing the release number in the manifest bytes must make the signature check fail.
    changed.replace("Number=42", "Number=43");
    EXPECT_FALSE(verifiedManifest(changed, read(releaseManifestPath() + QStringLiteral(".sig")), publicKey));
}

} // namespace
} // namespace bvt::test
