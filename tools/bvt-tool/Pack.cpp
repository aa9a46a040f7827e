/*
 * Builds the service tree for the pack command. Every source list, design, font, program file and
 * web page is read and checked first. The tree is then written into a hidden staging folder beside
 * OUT and moved into OUT's place by one rename or swap. Design pictures are drawn in memory and
 * held by a Tree until every design has drawn without a conflict, then flushed; skill pictures,
 * skill pages and the lists are written directly. Each file passed to publish or published as a
 * program file is recorded with its size and SHA-256 in a ReleaseManifest, which is signed and
 * written only when a key folder is given.
 */
#include "Pack.h"

#include "DemoArt.h"
#include "SharePage.h"
#include "Signing.h"
#include "SkillPages.h"

#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "network/core/ReleaseManifest.h"
#include "network/core/ServicePaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace bvt::tool {

namespace {

using art::DesignPicture;
using art::Palette;
using art::State;

// Gives the MD5 as lower-case hex, the form stored in the graphic list and in column 8 of the
// skill list.
QByteArray md5Hex(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// Returns the whole contents of a source file. Throws FileError for a missing path or a folder
// (isFile is false for both) and for a failed open.
QByteArray readSource(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw FileError(path, QStringLiteral("no such file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, file.errorString());
    return file.readAll();
}

// Parses a list stored as plain text; an absent file throws through readSource.
IniModel loadPlain(const QString &path)
{
    IniModel model;
    model.loadPlainText(readSource(path));
    return model;
}

// Requires a safe relative path with no separator of either kind. For example, "a.jpg" passes,
// while "x/a.jpg" and "x\a.jpg" fail.
bool isPlainFileName(QByteArrayView name)
{
    return isSafeRelativePath(name) && !name.contains('/') && !name.contains('\\');
}

// The output tree: every file is written whole, its folders made as needed. Files may be staged
// in memory first and written by flush(), so that they are complete before the output is touched.
class Tree {
public:
    explicit Tree(const QString &root) : m_root(root) {}

    // Writes the file and returns the MD5 of its bytes (lower-case hex).
    QByteArray write(const QString &relative, const QByteArray &bytes) const
    {
        // mkpath on the parent makes nested folders such as skilldb/images/skills/ on first use
        // and succeeds when they already exist.
        const QString path = QDir(m_root).filePath(relative);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw FileError(path, QStringLiteral("cannot create its folder"));
        QFile file(path);
        // Truncate keeps a shorter file from leaving the tail of an older one. A write that
        // returns fewer bytes than given also throws.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw FileError(path, file.errorString());
        return md5Hex(bytes);
    }

    // Keeps the file for flush() and returns the MD5 of its bytes.
    QByteArray stage(const QString &relative, const QByteArray &bytes)
    {
        // The bytes are held until flush. The MD5 is computed now, so list entries can be built
        // before anything reaches the disk.
        m_staged.emplace_back(relative, bytes);
        return md5Hex(bytes);
    }

    // Writes the staged files in the order they were staged, then empties the list. If a write
    // throws, the list is not cleared.
    void flush()
    {
        for (const auto &[relative, bytes] : m_staged)
            write(relative, bytes);
        m_staged.clear();
    }

private:
    QString m_root;
    // Relative path and bytes of each file waiting for flush.
    std::vector<std::pair<QString, QByteArray>> m_staged;
};

// What OUT is before pack: missing or an empty folder (the tree is moved there), or a folder that
// holds an earlier tree and nothing else (the two are swapped in one step).
enum class Destination { New, Earlier };

// Decides how publish will place the tree. A missing or empty OUT gives New, and an OUT holding
// only bvt and/or skilldb gives Earlier. A symbolic link, a non-folder, or any other entry throws.
Destination checkOutput(const QString &out)
{
    const QFileInfo info(out);
    // Checked before exists, so a link is refused even when it points to a suitable folder.
    if (info.isSymLink())
        throw SystemError(
            QStringLiteral("%1 is a symbolic link; pack into a new folder and switch the link to it").arg(out));
    if (!info.exists())
        return Destination::New;
    if (!info.isDir())
        throw FileError(out, QStringLiteral("not a folder"));
    const QStringList entries =
        QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry != QLatin1String("bvt") && entry != QLatin1String("skilldb"))
            throw SystemError(QStringLiteral("%1 holds %2, which is not part of a service tree; choose an empty folder")
                                  .arg(out, entry));
    return entries.isEmpty() ? Destination::New : Destination::Earlier;
}

// The folder beside OUT that pack writes into, so that OUT only ever shows a whole tree: the
// finished tree takes OUT's place in one rename. Whatever the folder holds when this object
// ends (a tree left by a failure, or the earlier tree after a swap) is removed.
class Staging {
public:
    // QTemporaryDir creates the folder at once from the template in OUT's parent. The later rename
    // therefore stays within one folder and one file system.
    explicit Staging(const QString &out) : m_out(out), m_dir(stagingTemplate(out))
    {
        // An invalid QTemporaryDir means the folder could not be made, for example when the parent
        // is not writable.
        if (!m_dir.isValid())
            throw FileError(m_dir.path(), m_dir.errorString());
        // Readable by a web server running as another user, like any folder made with mkdir.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    QString path() const { return m_dir.path(); }

    // Moves the staging folder to OUT. For New this is a plain rename. For Earlier it is an
    // exchange with renameat2, after which the staging path holds the earlier tree, and
    // QTemporaryDir removes it when the Staging ends.
    void publish(Destination destination)
    {
        const QByteArray from = QFile::encodeName(m_dir.path());
        const QByteArray to = QFile::encodeName(m_out);
        // rename onto a missing path creates it and replaces an empty folder. It fails on a
        // non-empty folder, which catches content that appeared in OUT after checkOutput.
        if (destination == Destination::New) {
            // Replaces an empty folder, fails when OUT has filled meanwhile.
            if (std::rename(from.constData(), to.constData()) != 0)
                throw FileError(m_out, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // RENAME_EXCHANGE swaps both names in one step, so OUT never disappears in between; the
        // call fails on file systems without the flag.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
            throw FileError(m_out,
                            QStringLiteral("cannot swap the earlier tree for the new one (%1); pack into a new folder")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

private:
    // Makes OUT's parent folders if needed and returns a hidden sibling template. For example,
    // /srv/site gives /srv/.site.pack-XXXXXX, and QTemporaryDir replaces the Xs.
    static QString stagingTemplate(const QString &out)
    {
        const QFileInfo info(out);
        if (!QDir().mkpath(info.absolutePath()))
            throw FileError(info.absolutePath(), QStringLiteral("cannot create the folder"));
        return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".pack-XXXXXX");
    }

    QString m_out;
    // Removed with its contents when the Staging ends, whether or not publish ran. After a New
    // rename its path no longer exists.
    QTemporaryDir m_dir;
};

// --- designs ---------------------------------------------------------------------------------

QString registerFont(const QString &path)
{
    // Cache per font path for the whole process, so a font named by several designs is added to
    // QFontDatabase once and keeps one family name.
    static std::map<QString, QString> families;
    const auto known = families.find(path);
    if (known != families.end())
        return known->second;
    const int id = QFontDatabase::addApplicationFont(path);
    // addApplicationFont returns a negative id for a file it cannot load; that and a font with no
    // families both throw.
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw SystemError(QStringLiteral("%1 is not a usable font file").arg(path));
    families[path] = names.first();
    return names.first();
}

// Looks for the named font first in the design folder, then in kSystemFontFolder. The name must be
// a bare file name, so neither lookup leaves its folder.
QString findFont(const QString &designFolder, const QByteArray &file)
{
    if (!isPlainFileName(file))
        throw SystemError(QStringLiteral("%1/style.ini: the font file \"%2\" must be a plain file name")
                              .arg(designFolder, fromAnsi(file)));
    for (const QString &folder : {designFolder, QString::fromLatin1(kSystemFontFolder)}) {
        const QString path = folder + QLatin1Char('/') + fromAnsi(file);
        if (QFileInfo(path).isFile())
            return path;
    }
    throw SystemError(
        QStringLiteral("the font file %1 named in %2/style.ini is neither there nor in %3 (package fonts-dejavu-core)")
            .arg(fromAnsi(file), designFolder, QString::fromLatin1(kSystemFontFolder)));
}

// style.ini stores a colour as one integer with red in the low byte. For example, 0x336699 gives
// red 0x99, green 0x66 and blue 0x33; bits above 24 are ignored.
QColor styleColour(const IniModel &style, const char *key, int32_t fallback)
{
    const int32_t v = style.readInteger("Font", key, fallback);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QColor paletteColour(const IniModel &palette, const char *key, const QString &file)
{
    // A missing key reads as empty, which is not a valid colour, so every palette key that
    // readDesign asks for must be present.
    const QColor c = QColor::fromString(QLatin1String(palette.readString("Farben", key, "")));
    if (!c.isValid())
        throw SystemError(QStringLiteral("%1: [Farben] %2 is not a colour (#rrggbb)").arg(file, QLatin1String(key)));
    return c;
}

// Bytes and colours of one design, all read before the output is touched.
struct DesignSource {
    QString name; // folder name of a custom design; empty for the standard design
    // style.ini as found in the source, shipped byte for byte.
    QByteArray style;
    // The [Font] File name from style.ini. It is used both as the shipped file name and in the
    // graphic list.
    QByteArray fontFile;
    QByteArray font;
    Palette palette;
};

// A design folder of the sources: style.ini (shipped), palette.ini (drawing colours, not shipped)
// and the font that style.ini names.
DesignSource readDesign(const QString &folder, const QString &name)
{
    DesignSource d;
    d.name = name;
    d.style = readSource(folder + QStringLiteral("/style.ini"));
    IniModel style;
    style.loadPlainText(d.style);
    const QString paletteFile = folder + QStringLiteral("/palette.ini");
    const IniModel colours = loadPlain(paletteFile);
    // A style.ini without [Font] File falls back to HEMIHEAD.TTF, which must then exist in the
    // design folder or in kSystemFontFolder.
    d.fontFile = style.readString("Font", "File", "HEMIHEAD.TTF");
    const QString fontPath = findFont(folder, d.fontFile);
    d.font = readSource(fontPath);

    Palette &p = d.palette;
    p.gradientTop = paletteColour(colours, "Verlauf1", paletteFile);
    p.gradientBottom = paletteColour(colours, "Verlauf2", paletteFile);
    p.frame = paletteColour(colours, "Rahmen", paletteFile);
    p.title = paletteColour(colours, "Titel", paletteFile);
    p.button1 = paletteColour(colours, "Knopf1", paletteFile);
    p.button2 = paletteColour(colours, "Knopf2", paletteFile);
    p.hover1 = paletteColour(colours, "KnopfHell1", paletteFile);
    p.hover2 = paletteColour(colours, "KnopfHell2", paletteFile);
    p.buttonText = paletteColour(colours, "KnopfText", paletteFile);
    p.off1 = paletteColour(colours, "Aus1", paletteFile);
    p.off2 = paletteColour(colours, "Aus2", paletteFile);
    p.offText = paletteColour(colours, "AusText", paletteFile);
    // Panel and text colours come from style.ini, not palette.ini, with defaults when the key is
    // absent.
    p.panel = styleColour(style, "Background", 0x555555);
    p.text = styleColour(style, "Color", 0xFFFFFF);
    // The font is registered only after every palette colour has been read and checked.
    p.family = registerFont(fontPath);
    return d;
}

std::vector<DesignSource> readCustomDesigns(const QString &source)
{
    std::vector<DesignSource> designs;
    const QDir custom(source + QStringLiteral("/custom"));
    // Folders are listed by name, so custom designs are read and staged in a stable order.
    for (const QString &name : custom.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Refuses any upper-case letter, for example "Dark", and any name that is not a plain file
        // name. The name becomes both a folder in the tree and a list prefix.
        if (name != name.toLower() || !isPlainFileName(toAnsi(name)))
            throw SystemError(
                QStringLiteral("custom design folder \"%1\": the name must be a plain lower-case name").arg(name));
        designs.push_back(readDesign(custom.filePath(name), name));
    }
    return designs;
}

// File name -> every use of it: the picture map may name one file for several controls.
using PictureSet = std::map<QByteArray, std::vector<DesignPicture>>;

void addPicture(PictureSet &set, const QByteArray &file, const DesignPicture &picture)
{
    // The updater makes no sub-folders in the standard design folder, so design files stay flat.
    if (!isPlainFileName(file))
        throw SystemError(
            QStringLiteral("picture \"%1\" must be a plain file name in the design folder").arg(fromAnsi(file)));
    // One file may collect several uses; stageDesign later requires that they all draw the same
    // image.
    set[file].push_back(picture);
}

// Maps each file named in backgrounds.txt to the controls it draws, then adds the pictures the
// windows name directly. Every section except Backgrounds (matched in any case) is taken as a
// window name.
PictureSet designPictures(const IniModel &map)
{
    PictureSet set;
    for (int s = 0; s < map.sectionCount(); ++s) {
        const QByteArray window = map.sectionName(s);
        if (equalsIgnoreCase(window, "Backgrounds"))
            continue;
        for (const QByteArray &key : map.keys(window)) {
            const QByteArray file = map.readString(window, key, "");
            // An empty value names no picture and is skipped.
            if (file.isEmpty())
                continue;
            DesignPicture picture;
            picture.window = window;
            if (art::knowsControl(window, key)) {
                picture.control = key;
            } else if (key.endsWith("On") && art::knowsControl(window, key.chopped(2))) {
                picture.control = key.chopped(2);
                picture.state = State::Hover;
            } else {
                throw SystemError(QStringLiteral("backgrounds.txt: no drawing for %1 in section %2")
                                      .arg(QString::fromLatin1(key), QString::fromLatin1(window)));
            }
            addPicture(set, file, picture);
        }
    }
    // The pictures that the windows name directly.
    addPicture(set, "form_updates_yes.jpg", {"Updates", "ImBackground", State::Normal, "yes", 0});
    addPicture(set, "form_updates_no.jpg", {"Updates", "ImBackground", State::Normal, "no", 0});
    addPicture(set, "button_update2.jpg", {"Updates", "BtUpdate", State::Normal, {}, 0});
    addPicture(set, "button_update2_off.jpg", {"Updates", "BtUpdate", State::Off, {}, 0});
    addPicture(set, "button_abort_off.jpg", {"Updates", "BtAbort", State::Off, {}, 0});
    addPicture(set, "button_update_off.jpg", {"Main", "BtUpdate", State::Off, {}, 0});
    addPicture(set, "button_changes_new.jpg", {"Main", "BtChanges", State::Normal, "new", 0});
    // Cost icons have no window or control. The last field takes 9 + i, that is 9 to 13 in the
    // order of costIcons.
    const char *const costIcons[] = {"skills_info_upkeep.jpg", "skills_info_energy.jpg", "skills_info_activation.jpg",
                                     "skills_info_recharge.jpg", "skills_info_adrenaline.jpg"};
    for (int i = 0; i < 5; ++i)
        addPicture(set, costIcons[i], {{}, {}, State::Normal, {}, 9 + i});
    return set;
}

// One line of the graphic list, ordered by name alone, so the entries sort bytewise by their list
// path.
struct ListEntry {
    QByteArray name;
    QByteArray md5;
    bool operator<(const ListEntry &other) const { return name < other.name; }
};

struct DesignFiles {
    std::vector<ListEntry> files; // pictures and style.ini
    // Kept apart from files because it goes into the Font section, or into Custom for a custom
    // design.
    ListEntry font;
};

// Draws every picture of the set in the design's colours into folder (a path in the tree ending
// in "/"); the list names carry prefix.
DesignFiles stageDesign(Tree &tree, const DesignSource &design, const PictureSet &pictures, const QString &folder,
                        const QByteArray &prefix)
{
    DesignFiles out;
    for (const auto &[file, uses] : pictures) {
        // Each file is drawn from its first use. Every other use must draw an identical image, or
        // the pack stops before anything is flushed.
        const QImage image = art::draw(uses.front(), design.palette);
        for (size_t i = 1; i < uses.size(); ++i)
            if (art::draw(uses[i], design.palette) != image)
                throw SystemError(QStringLiteral("\"%1\" is named for %2/%3 and %4/%5, which look different")
                                      .arg(fromAnsi(file), QString::fromLatin1(uses.front().window),
                                           QString::fromLatin1(uses.front().control),
                                           QString::fromLatin1(uses[i].window), QString::fromLatin1(uses[i].control)));
        // Staged, not written, so a conflict found in a later design leaves no design file on
        // disk.
        out.files.push_back({prefix + file, tree.stage(folder + fromAnsi(file), art::jpegBytes(image))});
    }
    // style.ini and the font are staged after the pictures, under the same folder and list prefix.
    out.files.push_back({prefix + "style.ini", tree.stage(folder + QStringLiteral("style.ini"), design.style)});
    out.font = {prefix + design.fontFile, tree.stage(folder + fromAnsi(design.fontFile), design.font)};
    return out;
}

// Sorts a copy of the entries and writes them as keys 0..n-1, each with an H key for its MD5, and
// sets Info to n-1. For example, two entries give Info=1 and keys 0, 0H, 1, 1H; an empty list
// gives Info=-1.
void writeGraphicSection(IniModel &list, const char *section, std::vector<ListEntry> entries)
{
    std::sort(entries.begin(), entries.end());
    list.writeInteger(section, "Info", int32_t(entries.size()) - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const QByteArray index = QByteArray::number(qulonglong(i));
        list.writeString(section, index, entries[i].name);
        list.writeString(section, index + "H", entries[i].md5);
    }
}

// --- skills ----------------------------------------------------------------------------------

std::vector<QByteArray> classNames(const IniModel &classes)
{
    // Reads [Klassen] 0..last, where last is [Info] 0; a missing entry reads as None. A list
    // without [Info] gives last 0, so one class.
    std::vector<QByteArray> names;
    const int last = classes.readInteger("Info", "0", 0);
    for (int j = 0; j <= last; ++j)
        names.push_back(classes.readString("Klassen", QByteArray::number(j), "None"));
    return names;
}

// Finds the position of name, ignoring case. A class that is not found gives classes.size(), one
// past the last, so writeSkills passes a class count of size + 1.
int classIndex(const std::vector<QByteArray> &classes, QByteArrayView name)
{
    for (size_t i = 0; i < classes.size(); ++i)
        if (equalsIgnoreCase(classes[i], name))
            return int(i);
    return int(classes.size());
}

// One row of skills.txt: its section name, columns 0 to 13 as raw bytes, and column 5 read as the
// skill number.
struct SkillRow {
    QByteArray section;
    std::array<QByteArray, 14> cells;
    int number = 0;
};

// The rows of the skill list, checked: every row present, skill numbers unique integers, picture
// names inside their folder.
std::vector<SkillRow> readSkillRows(const IniModel &skills)
{
    std::vector<SkillRow> rows;
    std::set<int> numbers;
    // [Info] 0 holds the index of the last row, so every row from 0 to last must exist.
    const int last = skills.readInteger("Info", "0", 0);
    for (int r = 0; r <= last; ++r) {
        SkillRow row;
        row.section = QByteArray::number(r);
        if (!skills.sectionExists(row.section))
            throw SystemError(QStringLiteral("skills.txt: row %1 is missing").arg(r));
        for (int c = 0; c < 14; ++c)
            row.cells[size_t(c)] = skills.readString(row.section, QByteArray::number(c), c == 7 ? "" : "None");
        bool numeric = false;
        // A column 5 that is missing reads as None and fails here, so every row needs a numeric
        // skill number.
        row.number = row.cells[5].toInt(&numeric);
        if (!numeric)
            throw SystemError(QStringLiteral("skills.txt row %1: the skill number \"%2\" is not a number")
                                  .arg(r)
                                  .arg(fromAnsi(row.cells[5])));
        // set::insert reports a number already seen; for example, two rows with 101 fail at the
        // second one.
        if (!numbers.insert(row.number).second)
            throw SystemError(
                QStringLiteral("skills.txt row %1: the skill number %2 is used twice").arg(r).arg(row.number));
        // An empty picture is allowed. Any other must pass isSafeRelativePath, since it becomes a
        // path under skilldb/images/skills/.
        if (!row.cells[7].isEmpty() && !isSafeRelativePath(row.cells[7]))
            throw SystemError(QStringLiteral("skills.txt row %1: the picture name \"%2\" leaves its folder")
                                  .arg(r)
                                  .arg(fromAnsi(row.cells[7])));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Copies the text columns into a page; column 8 is not read. A cost cell holding exactly 0 is left
// out. For example, columns 9–13 holding 0, 5, 1, 0, 0 give two costs, Energie 5 and Aktivierung
// 1.
SkillPage skillPage(const SkillRow &row)
{
    static const char *const costLabels[] = {"Unterhalt", "Energie", "Aktivierung", "Wiederaufladen", "Adrenalin"};
    SkillPage page;
    page.number = row.number;
    page.name = fromAnsi(row.cells[0]);
    page.className = fromAnsi(row.cells[1]);
    page.type = fromAnsi(row.cells[2]);
    page.attribute = fromAnsi(row.cells[3]);
    page.chapter = fromAnsi(row.cells[4]);
    page.description = fromAnsi(row.cells[6]);
    page.picture = fromAnsi(row.cells[7]);
    for (int c = 9; c <= 13; ++c)
        if (row.cells[size_t(c)] != "0")
            page.costs.emplace_back(QString::fromUtf8(costLabels[c - 9]), fromAnsi(row.cells[size_t(c)]));
    return page;
}

// Draws the skill pictures into the skill-database site, writes their MD5 into column 8 of the
// skill list, and writes one page per skill and the index.
void writeSkills(const Tree &tree, const std::vector<SkillRow> &rows, IniModel &skills,
                 const std::vector<QByteArray> &classes, const QString &family)
{
    // A picture named by several rows is drawn once, from the first such row's name, class and
    // number. Later rows reuse its MD5.
    std::map<QByteArray, QByteArray> drawn; // picture name -> MD5
    std::vector<SkillPage> pages;
    for (const SkillRow &row : rows) {
        const QByteArray &picture = row.cells[7];
        QByteArray md5;
        if (!picture.isEmpty()) {
            const auto known = drawn.find(picture);
            if (known != drawn.end()) {
                md5 = known->second;
            } else {
                art::SkillArt skill;
                skill.name = fromAnsi(row.cells[0]);
                skill.classIndex = classIndex(classes, row.cells[1]);
                skill.classCount = int(classes.size()) + 1;
                // Elite is decided by an exact byte match on column 2.
                skill.elite = row.cells[2] == "Elite-Fertigkeit";
                skill.number = row.number;
                // Written directly, not staged; this runs after the design files have been
                // flushed.
                md5 = tree.write(QStringLiteral("skilldb/images/skills/") + fromAnsi(picture),
                                 art::jpegBytes(art::drawSkillPicture(skill, family)));
                drawn.emplace(picture, md5);
            }
        }
        // Sets column 8 in the caller's skills model, which is later published as skilllist.php.
        // It is empty for a row without a picture.
        skills.writeString(row.section, "8", md5);
        pages.push_back(skillPage(row));
        // Each page is written as the loop goes, and the index is written last from all pages in
        // row order.
        tree.write(QStringLiteral("skilldb/") + skillPageName(row.number), skillPageHtml(pages.back()));
    }
    tree.write(QStringLiteral("skilldb/index.html"), skillIndexHtml(pages));
}

// The attributes in the catalogue's order: each class's list, classes in their order.
std::vector<QByteArray> attributeOrder(const IniModel &attributes, const std::vector<QByteArray> &classes)
{
    std::vector<QByteArray> order;
    for (const QByteArray &name : classes) {
        // A class without an attribute section reads Info as -1 and adds nothing; missing entries
        // read as empty names.
        const int last = attributes.readInteger(name, "Info", -1);
        for (int j = 0; j <= last; ++j)
            order.push_back(attributes.readString(name, QByteArray::number(j), ""));
    }
    return order;
}

// Hands each row's cells and number, the standard design's colours and font, and the attribute
// order to writeSharePage together with sink.
void writeSharePageOf(const std::vector<SkillRow> &rows, const IniModel &attributes, const IniModel &classes,
                      const DesignSource &standard, const SharePageSink &sink)
{
    std::vector<ShareSkill> skills;
    for (const SkillRow &row : rows)
        skills.push_back({row.cells, row.number});
    const art::Palette &p = standard.palette;
    const SharePageStyle style{p.gradientTop, p.gradientBottom, p.frame, p.title,           p.button1, p.button2,
                               p.buttonText,  p.panel,          p.text,  standard.fontFile, p.family};
    writeSharePage(skills, attributeOrder(attributes, classNames(classes)), style, sink);
}

// --- program files and version ---------------------------------------------------------------

struct ProgramFiles {
    // Each stays empty when not given: bvt and update without program files, secretKey without a
    // key folder.
    QByteArray bvt, update, secretKey;
};

// Reads BVT.exe and update.exe only when a key folder is also given. With a key and no program
// files, only the secret key is loaded.
ProgramFiles readProgramFiles(const PackOptions &options)
{
    ProgramFiles files;
    // Repeats pack's argument check, so a direct caller of packServiceTree also cannot publish
    // program files without a key.
    if (!options.programFiles.isEmpty() && options.keyDir.isEmpty())
        throw SystemError(QStringLiteral("program files are published only signed: a key folder is needed"));
    if (options.keyDir.isEmpty())
        return files;
    if (!options.programFiles.isEmpty()) {
        files.bvt = readSource(options.programFiles + QStringLiteral("/BVT.exe"));
        files.update = readSource(options.programFiles + QStringLiteral("/update.exe"));
    }
    QString error;
    if (!loadSecretKey(options.keyDir, &files.secretKey, &error))
        throw SystemError(error);
    return files;
}

// The release number: given, or the time of packing in seconds, which grows from pack to pack.
qint64 releaseNumber(const QString &given)
{
    // Without --release the number is the current Unix time in seconds. For example, a pack made
    // 90 s after another gets a number 90 larger.
    if (given.isEmpty())
        return QDateTime::currentSecsSinceEpoch();
    bool ok = false;
    const qint64 number = given.toLongLong(&ok);
    // toLongLong fails on empty or non-numeric text such as "12a"; negative numbers are refused
    // separately.
    if (!ok || number < 0)
        throw SystemError(QStringLiteral("the release number \"%1\" is not a whole number of 0 or more").arg(given));
    return number;
}

// Signs before writing, so a signing failure writes neither the file nor its .sig; on success both
// land at relative and relative.sig.
void publishSigned(const Tree &tree, const QString &relative, const QByteArray &bytes, const QByteArray &secretKey)
{
    const QByteArray signature = signDetached(bytes, secretKey);
    if (signature.isEmpty())
        throw SystemError(QStringLiteral("cannot sign %1").arg(relative));
    tree.write(relative, bytes);
    tree.write(relative + QStringLiteral(".sig"), signature);
}

// Takes the given address or the default. It requires an absolute URL with a host and appends a
// trailing slash when one is missing, so a base ending in /tools becomes /tools/.
QByteArray serviceBase(const QString &given, const QString &fallback, const char *what)
{
    QString url = given.isEmpty() ? fallback : given;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        throw SystemError(QStringLiteral("the %1 \"%2\" is not an absolute address").arg(QLatin1String(what), url));
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return toAnsi(url);
}

// The version answer: info.txt with the addresses put in and the checksums of the program files.
IniModel versionAnswer(IniModel info, const PackOptions &options, const ProgramFiles &programs)
{
    const QByteArray tools = serviceBase(options.toolsUrl, GetToolsUrl(), "tool service address");
    const QByteArray skillDb = serviceBase(options.skillDbUrl, GetSkillDbUrl(), "skill-database address");
    // Each value in [Info] has both markers replaced, whichever key holds them.
    for (const QByteArray &key : info.keys("Info")) {
        QByteArray value = info.readString("Info", key, "");
        value.replace(kToolsUrlMarker, tools).replace(kSkillDbUrlMarker, skillDb);
        info.writeString("Info", key, value);
    }
    // Without program files both hashes are written empty rather than left as info.txt had them.
    info.writeString("Info", "FullHash", programs.bvt.isEmpty() ? QByteArray() : md5Hex(programs.bvt));
    info.writeString("Info", "UpdateHash", programs.update.isEmpty() ? QByteArray() : md5Hex(programs.update));
    return info;
}

} // namespace

PackResult packServiceTree(const PackOptions &options)
{
    // The drawing needs a QGuiApplication, so a plain QCoreApplication is refused before any
    // source is read.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw SystemError(QStringLiteral("drawing the pictures needs a QGuiApplication"));
    const QString src = options.source;
    if (!QFileInfo(src).isDir())
        throw FileError(src, QStringLiteral("no such folder"));

    if (!options.overlay.isEmpty() && !QFileInfo(options.overlay).isDir())
        throw FileError(options.overlay, QStringLiteral("no such folder"));
    // A list of the overlay stands in for the source's list of the same name.
    const auto list = [&](const char *name) {
        // Loads name from the overlay when the overlay has that file, otherwise from SRC. For
        // example, an overlay holding only skills.txt replaces that list and leaves all others
        // from SRC.
        const QString over = options.overlay + QLatin1Char('/') + QLatin1String(name);
        return loadPlain(!options.overlay.isEmpty() && QFileInfo(over).isFile()
                             ? over
                             : src + QLatin1Char('/') + QLatin1String(name));
    };

    // Every source is read before the output is touched, so a bad source leaves an old tree alone.
    IniModel skills = list("skills.txt");
    const IniModel classes = list("classes.txt");
    const IniModel attributes = list("attributes.txt");
    const IniModel chapters = list("chapters.txt");
    const IniModel languages = list("languages.txt");
    const IniModel map = list("backgrounds.txt");
    // The program files and the key are read among the sources, so a missing key fails before OUT
    // is examined.
    const ProgramFiles programs = readProgramFiles(options);
    // info.txt can come from the overlay as well; versionAnswer fills in the addresses and hashes.
    const IniModel version = versionAnswer(list("info.txt"), options, programs);
    // The standard design has an empty name, and its files go under bvt/design/ with no list
    // prefix.
    const DesignSource standard = readDesign(src + QStringLiteral("/design"), {});
    const std::vector<DesignSource> customs = readCustomDesigns(src);
    const PictureSet pictures = designPictures(map);
    std::vector<std::pair<QString, QByteArray>> pages; // the service's own web pages
    // Only the .html files directly in SRC, in name order; the overlay is not consulted for them.
    for (const QString &page : QDir(src).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        pages.emplace_back(page, readSource(src + QLatin1Char('/') + page));
    // rows holds copies of the cells. writeSkills later sets column 8 in the skills model itself,
    // not in rows.
    const std::vector<SkillRow> rows = readSkillRows(skills);

    // Everything is written beside OUT and moved into its place at the end.
    const QString out = QDir::cleanPath(QFileInfo(options.out).absoluteFilePath());
    // Runs before Staging is made, so a bad OUT throws before any hidden folder exists.
    const Destination destination = checkOutput(out);
    // From here a throw destroys Staging, which removes the partial tree and leaves OUT unchanged.
    Staging staging(out);
    Tree tree(staging.path());
    // The designs are drawn in memory: a picture map that names one file for two different
    // pictures fails here, before anything is written.
    const DesignFiles design = stageDesign(tree, standard, pictures, QStringLiteral("bvt/design/"), {});
    std::vector<ListEntry> custom;
    for (const DesignSource &d : customs) {
        // A custom design's list names carry its folder name, for example dark/style.ini, while
        // its files go under bvt/custom/dark/.
        const QByteArray prefix = toAnsi(d.name) + '/';
        const QString folder = QStringLiteral("bvt/custom/%1/").arg(d.name);
        DesignFiles files = stageDesign(tree, d, pictures, folder, prefix);
        custom.insert(custom.end(), files.files.begin(), files.files.end());
        custom.push_back(files.font);
        // A preview in a sub-folder of the design.
        const QByteArray preview = "vorschau/hauptfenster.jpg";
        custom.push_back(
            {prefix + preview,
             tree.stage(folder + fromAnsi(preview), art::jpegBytes(art::drawWindowPreview("Main", d.palette, 200)))});
    }
    // The graphic list is built from the staged MD5s before any design file is on disk.
    IniModel graphics;
    writeGraphicSection(graphics, "Design", design.files);
    // The Font section holds only the standard design's font; custom fonts are listed in Custom.
    writeGraphicSection(graphics, "Font", {design.font});
    writeGraphicSection(graphics, "Custom", custom);

    // Every design drew without a conflict, so the staged files are written now.
    tree.flush();
    // Writes skill pictures and pages straight into the staging folder and fills column 8 of
    // skills. This comes before skills is scrambled and published below.
    writeSkills(tree, rows, skills, classNames(classes), standard.palette.family);

    PackResult result;
    result.skills = int(rows.size());
    result.designFiles = int(design.files.size());
    // Always 1: only the standard font is counted.
    result.fontFiles = 1;
    result.customFiles = int(custom.size());

    // Each list is published as updates/NAME under bvt/. skills is read after writeSkills, so its
    // column 8 holds the picture MD5s.
    const std::pair<const char *, const IniModel *> lists[] = {
        {"skilllist.php", &skills},       {"professionlist.php", &classes}, {"attributelist.php", &attributes},
        {"campaignlist.php", &chapters},  {"graphiclist.php", &graphics},   {"backgroundlist.php", &map},
        {"languagelist.php", &languages}, {"version.php", &version}};
    // The signed manifest names every file the program takes whole, by the path it is fetched from.
    ReleaseManifest manifest;
    // A bad --release throws here, after the drawing but still before OUT changes.
    manifest.number = releaseNumber(options.release);
    // The versions come from the finished version answer and default to 0 and "standard" when
    // absent.
    manifest.versions.fullVersion = version.readInteger("Info", "FullVersion", 0);
    manifest.versions.imagVersion = version.readInteger("Info", "ImagVersion", 0);
    manifest.versions.customSkins = version.readString("Info", "CustomSkins", "standard");
    // Writes one file under bvt/ and records it in the manifest by its role, the path without
    // bvt/, with its byte count and SHA-256.
    const auto publish = [&](const QString &role, const QByteArray &bytes) {
        tree.write(QStringLiteral("bvt/") + role, bytes);
        manifest.files.insert(role, ReleaseFile{bytes.size(), sha256Hex(bytes)});
    };
    for (const auto &[name, model] : lists)
        publish(QStringLiteral("updates/") + QLatin1String(name), scrambledBytes(*model));
    // The share page and its catalogue pieces, in the manifest like every file of the release.
    writeSharePageOf(rows, attributes, classes, standard, publish);

    // Program files are published only when present, and readProgramFiles has then also loaded a
    // key. update.exe goes out twice, under the updater path and under the recovery path.
    if (!programs.bvt.isEmpty()) {
        for (const auto &[role, bytes] :
             {std::pair{programFilePath(), programs.bvt}, std::pair{updaterProgramPath(), programs.update},
              std::pair{recoveryUpdatePath(), programs.update}}) {
            publishSigned(tree, QStringLiteral("bvt/") + role, bytes, programs.secretKey);
            manifest.files.insert(role, ReleaseFile{bytes.size(), sha256Hex(bytes)});
        }
    }
    // The manifest is signed after every file recorded in it. Without a key no manifest is
    // written, and the web pages written after it are not listed in it.
    if (!programs.secretKey.isEmpty())
        publishSigned(tree, QStringLiteral("bvt/") + releaseManifestPath(), manifest.text(), programs.secretKey);
    for (const auto &[page, bytes] : pages)
        tree.write(QStringLiteral("bvt/") + page, bytes);
    // Only now does OUT change: the finished tree takes its place by rename or swap.
    staging.publish(destination);
    return result;
}

int pack(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Maps each value option to the PackOptions field it fills, so one loop can set any of them
    // through the member pointer.
    static const std::map<QString, QString PackOptions::*> valued = {
        {QStringLiteral("--program-files"), &PackOptions::programFiles},
        {QStringLiteral("--key"), &PackOptions::keyDir},
        {QStringLiteral("--tools-url"), &PackOptions::toolsUrl},
        {QStringLiteral("--skilldb-url"), &PackOptions::skillDbUrl},
        {QStringLiteral("--overlay"), &PackOptions::overlay},
        {QStringLiteral("--release"), &PackOptions::release},
    };
    PackOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        const auto option = valued.find(arg);
        if (option == valued.end()) {
            err << "error: unknown option " << arg << "\n";
            return 2;
        }
        // A value option needs a non-empty next argument, which may itself start with --.
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            err << "error: " << arg << " needs a value\n";
            return 2;
        }
        // A repeated option overwrites the earlier value.
        options.*(option->second) = args[++i];
    }
    if (positional.size() != 2) {
        err << "error: expected pack SRC OUT [--key KEYDIR [--program-files DIR] [--release N]] [--tools-url URL] "
               "[--skilldb-url URL] [--overlay DIR]\n";
        return 2;
    }
    // Checked here as well, so this mistake gets a usage error with exit 2 before any source is
    // read.
    if (!options.programFiles.isEmpty() && options.keyDir.isEmpty()) {
        err << "error: --program-files needs --key (program files are published signed)\n";
        return 2;
    }
    options.source = positional[0];
    options.out = positional[1];
    // packServiceTree throws on any failure, and pack does not catch it, so its caller must report
    // it.
    const PackResult result = packServiceTree(options);
    out << "packed " << result.skills << " skills, " << result.designFiles << " design files, " << result.fontFiles
        << " font file, " << result.customFiles << " custom design files into " << options.out << "\n";
    return 0;
}

} // namespace bvt::tool
