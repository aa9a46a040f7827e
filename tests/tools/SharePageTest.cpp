// The share page in a real browser: Debian's Chromium, headless, driven through playwright-core
// (tests/tools/share-page-driver.js), over a packed demo tree served by the sample service and by
// nginx. The page and the program (bvt-tool from-share-code, which reads as the editor does) must
// give the same result for every code of one table, the hostile codes of the share-code tests
// among them; the page asks the server for nothing outside the tree and never for the code.
#include "support/HostileShareCodes.h"
#include "support/ToolRun.h"
#include "support/TreeService.h"

#include "characters/core/ShareCode.h"
#include "data/Folders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>

namespace bvt::test {
namespace {

using Kind = TreeService::Kind;

// The demo sources are packed once per suite into the served tree, then unpacked into the program
// folder that bvt-tool reads with.
const QString kDemoSource = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
const QString kDriver = QStringLiteral(BVT_SOURCE_DIR "/tests/tools/share-page-driver.js");

// Under CI, a missing browser, node, playwright-core or service fails the test; elsewhere it only
// skips the test.
bool underCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// Where scripts/install-deps.sh puts playwright-core.
QString nodeModules()
{
    // BVT_NODE_DIR replaces the default folder under the home directory.
    const QString dir = qEnvironmentVariable("BVT_NODE_DIR", QDir::homePath() + QStringLiteral("/.cache/brevant/node"));
    return dir + QStringLiteral("/node_modules");
}

// Checks chromium, node and playwright-core, in that order, and returns the message for the first
// one missing, or empty when all three are there.
QString missingTool()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        return QStringLiteral("chromium is not installed (scripts/install-deps.sh installs it)");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is not installed (scripts/install-deps.sh installs it)");
    if (!QFileInfo::exists(nodeModules() + QStringLiteral("/playwright-core/package.json")))
        return QStringLiteral("playwright-core is not in %1 (scripts/install-deps.sh installs it)").arg(nodeModules());
    return {};
}

QByteArray inflated(const QByteArray &deflated)
{
    // The buffer is fixed at 1 << 20 = 1048576 bytes. Content that inflates larger, or any zlib
    // error, yields an empty array instead of a partial result.
    QByteArray out(1 << 20, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(deflated.constData()),
                   uLong(deflated.size()))
        != Z_OK)
        return {};
    // uncompress sets size to the number of bytes written, and the buffer is cut to that length.
    out.resize(qsizetype(size));
    return out;
}

// Writes seven bits per byte, lowest group first, with the high bit set on every byte except the
// last. For example, 300 gives 0xAC (0x2C | 0x80) and then 0x02, while 0 gives the single byte
// 0x00 because the loop runs once.
void putNumber(QByteArray &out, quint64 value)
{
    do {
        const auto low = quint8(value & 0x7F);
        value >>= 7;
        out.append(char(value ? (low | 0x80) : low));
    } while (value);
}

void putText(QByteArray &out, const QByteArray &text)
{
    // A length from putNumber followed by the raw bytes, so the Latin-1 bytes in the test literals
    // go in unchanged.
    putNumber(out, quint64(text.size()));
    out.append(text);
}

// The content of a code with every filter at its no-filter text.
QByteArray content(const QByteArray &name, const QByteArray &class1, const QByteArray &class2,
                   const QList<quint64> &numbers, const QList<QByteArray> &texts)
{
    // Layout: a leading 0xFF byte, then the name and both classes, then a count and the numbers,
    // then a count and the texts.
    QByteArray out(1, char(0xFF));
    putText(out, name);
    putText(out, class1);
    putText(out, class2);
    putNumber(out, quint64(numbers.size()));
    quint64 previous = 0;
    for (const quint64 n : numbers) {
        // Each number is stored as its difference from the one before. For example, {101, 150,
        // 99999} is written as 101, 49, 99849.
        putNumber(out, n - previous);
        previous = n;
    }
    putNumber(out, quint64(texts.size()));
    for (const QByteArray &t : texts)
        putText(out, t);
    return out;
}

// What a reader made of a code: the refusal's message, or the character (skills in byte order).
struct Reading {
    // An empty error means the character was shown; otherwise the other fields stay empty. The
    // defaulted == compares all five fields, so the two readers must also agree on the wording of
    // a refusal.
    QString error;
    QString name, class1, class2;
    QStringList skills;
    bool operator==(const Reading &) const = default;
};

// gtest finds this through the type's namespace and uses it to print a Reading in failure
// messages.
void PrintTo(const Reading &r, std::ostream *os)
{
    *os << (r.error.isEmpty() ? "shown " : "refused: " + r.error.toStdString()) << " name=" << r.name.toStdString()
        << " classes=" << r.class1.toStdString() << "/" << r.class2.toStdString()
        << " skills=" << r.skills.join(u'|').toStdString();
}

// The program's reading of a pasted text, through bvt-tool as a user would run it.
Reading programReading(const QString &text, const QString &program, const QString &scratch)
{
    Reading r;
    const QString out = scratch + QStringLiteral("/gelesen.fcd");
    // Each case starts without the previous case's output file in place.
    QFile::remove(out);
    const ToolResult made =
        runToolCommand({QStringLiteral("from-share-code"), text, out, QStringLiteral("--program"), program});
    if (made.code != 0) {
        r.error = made.err.trimmed();
        // Drops the "error: " prefix (7 characters) that bvt-tool puts on its messages, so the
        // text compares with the page's bare error.
        if (r.error.startsWith(QLatin1String("error: ")))
            r.error = r.error.mid(7);
        return r;
    }
    const ToolResult shown = runToolCommand({QStringLiteral("character"), out, QStringLiteral("--program"), program});
    // A line without '=' gives eq = -1, so the key is the whole line and matches nothing; the
    // empty line after the final newline is ignored the same way. Filter lines are never read, so
    // filters take no part in the comparison.
    for (const QByteArray &line : shown.out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        const QString key = QString::fromUtf8(line.left(eq));
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == QLatin1String("name"))
            r.name = value;
        else if (key == QLatin1String("class1"))
            r.class1 = value;
        else if (key == QLatin1String("class2"))
            r.class2 = value;
        else if (key == QLatin1String("skill"))
            r.skills << value;
    }
    // Both readings are sorted in the same way, so the comparison ignores skill order.
    r.skills.sort();
    return r;
}

Reading pageReading(const QJsonObject &shown)
{
    Reading r;
    if (shown[QStringLiteral("state")].toString() != QLatin1String("gezeigt")) {
        // A page that never reaches a decision gets a visible placeholder message, so it cannot
        // match a program result by accident.
        r.error = shown[QStringLiteral("error")].toString(QStringLiteral("(the page decided nothing)"));
        return r;
    }
    r.name = shown[QStringLiteral("name")].toString();
    const QJsonArray classes = shown[QStringLiteral("classes")].toArray();
    // A missing class entry reads as an empty string, because at() past the end gives an undefined
    // value.
    r.class1 = classes.at(0).toString();
    r.class2 = classes.at(1).toString();
    for (const QJsonValue &s : shown[QStringLiteral("skills")].toArray())
        r.skills << s.toString();
    r.skills.sort();
    return r;
}

struct Case {
    // what labels the case in SCOPED_TRACE; code is the text the page receives after '#' or in its
    // box.
    std::string what;
    QString code;
};

class SharePage : public ::testing::TestWithParam<Kind> {
protected:
    // Runs once per suite, and pack and unpack failures are collected rather than asserted. Unpack
    // runs even when pack failed, so both errors can appear. SetUp asserts on the result, so every
    // test reports it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        const ToolResult packed =
            runToolCommand({QStringLiteral("pack"), kDemoSource, s_dir->filePath(QStringLiteral("tree"))});
        s_packProblem = packed.code == 0 ? QString() : packed.err;
        const ToolResult unpacked = runToolCommand({QStringLiteral("unpack"), s_dir->filePath(QStringLiteral("tree")),
                                                    s_dir->filePath(QStringLiteral("program"))});
        if (unpacked.code != 0)
            s_packProblem += unpacked.err;
    }
    // Destroying the QTemporaryDir removes the tree and the program folder with it.
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        // Pack problems fail at once; a missing tool or service only skips the test, except under
        // CI.
        ASSERT_TRUE(s_packProblem.isEmpty()) << s_packProblem.toStdString();
        const QString missing = missingTool();
        if (!missing.isEmpty()) {
            if (underCi())
                FAIL() << missing.toStdString();
            GTEST_SKIP() << missing.toStdString();
        }
        m_service = TreeService::make(GetParam());
        if (const QString why = m_service->unavailable(); !why.isEmpty()) {
            if (underCi())
                FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        const QString problem = m_service->start(s_dir->filePath(QStringLiteral("tree")));
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_TRUE(m_scratch.isValid());
    }

    QString pageUrl() const { return m_service->baseUrl() + QStringLiteral("bvt/code/"); }
    QString program() const { return s_dir->filePath(QStringLiteral("program")); }

    // Runs the driver over the cases (a code too long for an address is pasted into the page's box).
    QJsonObject drive(const std::vector<Case> &cases, const QJsonArray &shots = {})
    {
        QJsonArray list;
        for (const Case &c : cases) {
            // Codes at or below this length are put in the address after '#'.
            if (c.code.size() > 1024 * 1024)
                list.append(QJsonObject{{QStringLiteral("url"), pageUrl()}, {QStringLiteral("paste"), c.code}});
            else
                list.append(QJsonObject{{QStringLiteral("url"), pageUrl() + QLatin1Char('#') + c.code}});
        }
        // Besides running headless, these flags turn off Chromium's background networking,
        // component updates and sync.
        QJsonArray args{QStringLiteral("--headless"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync")};
        // Chromium will not start as root with its sandbox on, so --no-sandbox is added only when
        // running as root.
        if (::geteuid() == 0)
            args.append(QStringLiteral("--no-sandbox"));
        // Each call gets a fresh profile (profile-1, profile-2, and so on), so no cache or storage
        // carries over between runs.
        const QString profile = m_scratch.filePath(QStringLiteral("profile-%1").arg(++m_runs));
        EXPECT_TRUE(QDir().mkpath(profile));
        const QJsonObject input{
            {QStringLiteral("chromium"), QStandardPaths::findExecutable(QStringLiteral("chromium"))},
            {QStringLiteral("userDataDir"), profile},
            {QStringLiteral("args"), args},
            {QStringLiteral("cases"), list},
            {QStringLiteral("shots"), shots}};
        const QString inputFile = m_scratch.filePath(QStringLiteral("input.json"));
        QFile file(inputFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(input).toJson());
        file.close();

        QProcess node;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), nodeModules());
        node.setProcessEnvironment(env);
        node.start(QStringLiteral("node"), {kDriver, inputFile});
        // Waits up to 600000 ms, which is ten minutes. A timeout records a failure but still
        // parses whatever output arrived; unparseable output gives an empty object, and its
        // missing results then fail the size check.
        EXPECT_TRUE(node.waitForFinished(600000));
        const QByteArray out = node.readAllStandardOutput();
        EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }

    // Every address the page asked for lies in the tree on this server, and no request carries a code.
    void expectOnlyTheTree(const QJsonObject &run) const
    {
        const QString base = m_service->baseUrl();
        for (const QJsonValue &url : run[QStringLiteral("requests")].toArray()) {
            const QString u = url.toString();
            if (u == QLatin1String("about:blank"))
                continue;
            EXPECT_TRUE(u.startsWith(base + QStringLiteral("bvt/")) || u.startsWith(base + QStringLiteral("skilldb/")))
                << u.left(200).toStdString();
        }
        EXPECT_EQ(run[QStringLiteral("failed")].toArray(), QJsonArray()) << "no request failed";
        for (const tool::ServedRequest &request : m_service->requests())
            EXPECT_FALSE(request.target.contains("BVT")) << request.target.left(200).constData();
    }

    // s_dir and s_packProblem are shared by every test of the suite; m_scratch and m_runs belong
    // to a single test.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_packProblem;
    std::unique_ptr<TreeService> m_service;
    QTemporaryDir m_scratch;
    int m_runs = 0;
};

std::unique_ptr<QTemporaryDir> SharePage::s_dir;
QString SharePage::s_packProblem;

// Demo skills 101.. and a few texts: a character of twenty skills.
QByteArray twentySkills()
{
    QList<quint64> numbers;
    // Collects the 20 numbers 101, 104, and so on up to 158 (101 + 3 × 19).
    for (quint64 n = 101; numbers.size() < 20; n += 3)
        numbers << n;
    return content("Grimm der Gro\xDF"
                   "e",
                   "Krieger", "M\xF6nch", numbers, {});
}

TEST_P(SharePage, ThePageAndTheProgramReadEveryCodeOfTheTableAlike)
{
    const QString good = shareCodeFromContent(twentySkills());
    // Checks the helper's format: after the five-character "BVT1:" prefix, base64url decoding and
    // inflating give back the content.
    ASSERT_EQ(inflated(QByteArray::fromBase64(good.mid(5).toLatin1(), QByteArray::Base64UrlEncoding)), twentySkills());
    std::vector<Case> cases = {
        {"twenty demo skills", good},
        {"a number the catalogue lacks and a text",
         shareCodeFromContent(
             content("Wanderer", "Magier", "Keine", {101, 150, 99999}, {"Unbekannte Kunst", "Gr\xFCn & <b>fett</b>"}))},
        {"nothing at all", shareCodeFromContent(content("", "", "", {}, {}))},
        {"None beside a text that is no number",
         shareCodeFromContent(content("N", "Krieger", "Keine", {}, {"None", "4711", "Schlag"}))},
        {"None beside a catalogue number as text",
         shareCodeFromContent(content("N", "Krieger", "Keine", {}, {"None", "101"}))},
        {"None beside a negative number", shareCodeFromContent(content("N", "Krieger", "Keine", {}, {"None", "-5"}))},
        {"a name ending in a blank", shareCodeFromContent(content("Grimm ", "Krieger", "Keine", {}, {}))},
        {"a skill text starting with a blank",
         shareCodeFromContent(content("Grimm", "Krieger", "Keine", {}, {" Hieb"}))},
        {"a carriage return in a class", shareCodeFromContent(content("Grimm", "Krie\rger", "Keine", {}, {}))},
        {"wrapped by a forum", good.left(30) + QStringLiteral("%20%0A") + good.mid(30)},
        {"a letter more", good + QStringLiteral("A")},
        {"two letters more", good + QStringLiteral("AA")},
    };
    // Bits set past the data in the last letter decode to the same bytes but are no code.
    for (int extra = 0; extra < 3; ++extra) {
        // A name of 0, 1 or 2 'x' bytes changes the code's length. When the part after the prefix
        // is a multiple of 4 letters long, the last letter has no spare bits, so that length is
        // skipped.
        QString code = shareCodeFromContent(content(QByteArray(extra, 'x'), "Krieger", "Keine", {101}, {}));
        if ((code.size() - 5) % 4 == 0)
            continue;
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
        // The letters are the base64url alphabet in order, so a letter's index is its 6-bit value.
        // In a remainder of 2 letters the last one carries 2 data bits, and in a remainder of 3 it
        // carries 4, so the lowest bit is always spare and ^ 1 flips only that bit.
        code.back() = letters.at(letters.indexOf(code.back()) ^ 1);
        cases.push_back({"bits past the data, " + std::to_string(extra), code});
    }
    for (const HostileShareCode &h : hostileShareCodes(good, twentySkills()))
        cases.push_back({std::string("hostile: ") + h.what, h.code});
    // Codes that inflate past the limit: a byte past it, and a gigabyte of zeros (about a megabyte
    // of code, which the page must stop inflating at 4 MiB).
    cases.push_back({"one byte past the content limit", shareCodeFromContent(QByteArray(kMaxShareContent + 1, 'a'))});
    // Zeros compress very well, so a gigabyte of them makes a code of about a megabyte. It crosses
    // the 1024 * 1024 length limit and is therefore pasted into the box.
    cases.push_back(
        {"a gigabyte of zeros",
         QStringLiteral("BVT1:")
             + QString::fromLatin1(deflatedZeros(qint64(1) << 30)
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))});

    // A single driver run covers all the cases, and the results come back in case order.
    const QJsonObject run = drive(cases);
    const QJsonArray results = run[QStringLiteral("results")].toArray();
    ASSERT_EQ(results.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString link = pageUrl() + QLatin1Char('#') + cases[i].code;
        // The program reads exactly what the page got: the full link, or the bare code when that
        // code was pasted.
        const Reading program = programReading(cases[i].code.size() > 1024 * 1024 ? cases[i].code : link,
                                               this->program(), m_scratch.path());
        EXPECT_EQ(pageReading(results[qsizetype(i)].toObject()), program);
    }
    // The hostile codes are refused, each with the message of the share-code tests.
    for (const HostileShareCode &h : hostileShareCodes(good, twentySkills())) {
        // Every hostile code was added to cases above, so the lookup finds it, and its position is
        // also its index in results.
        const auto at = std::find_if(cases.begin(), cases.end(), [&](const Case &c) { return c.code == h.code; });
        EXPECT_EQ(results[at - cases.begin()].toObject()[QStringLiteral("error")].toString(), h.error) << h.what;
    }
    expectOnlyTheTree(run);
}

TEST_P(SharePage, ACharacterShowsItsSkillsByAttributeWithPicturesRangesAndCostsAndOpensInBrevant)
{
    const QString code = shareCodeFromContent(content("Grimm der Gro\xDF"
                                                      "e",
                                                      "Krieger", "M\xF6nch", {101, 102, 103}, {"Fremd"}));
    // Screenshots are kept in the build folder, one folder per server, so the two runs do not
    // overwrite each other.
    const QString shots =
        QStringLiteral(BVT_BINARY_DIR "/share-page-shots/") + QString::fromLatin1(TreeService::name(GetParam()));
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString url = pageUrl() + QLatin1Char('#') + code;
    // One case plus two screenshots of the same address, one at desktop size (1280 × 900) and one
    // at phone size (390 × 844).
    const QJsonObject run = drive({{"demo character", code}},
                                  {QJsonObject{{QStringLiteral("url"), url},
                                               {QStringLiteral("width"), 1280},
                                               {QStringLiteral("height"), 900},
                                               {QStringLiteral("path"), shots + QStringLiteral("/desktop.png")}},
                                   QJsonObject{{QStringLiteral("url"), url},
                                               {QStringLiteral("width"), 390},
                                               {QStringLiteral("height"), 844},
                                               {QStringLiteral("path"), shots + QStringLiteral("/phone.png")}}});
    const QJsonObject shown = run[QStringLiteral("results")].toArray().at(0).toObject();
    ASSERT_EQ(shown[QStringLiteral("state")].toString(), QStringLiteral("gezeigt"))
        << shown[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(shown[QStringLiteral("name")].toString(), QString::fromUtf8("Grimm der Große"));
    // Skills grouped by attribute in the catalogue's order (Schwertkunst, Taktik, Stärke), unknown ones last.
    EXPECT_EQ(shown[QStringLiteral("groups")].toArray(),
              (QJsonArray{QStringLiteral("Schwertkunst"), QStringLiteral("Taktik"), QString::fromUtf8("Stärke"),
                          QStringLiteral("Nicht im Katalog")}));
    // The page's own order is checked here; pageReading sorts the skills, so the comparison
    // further down ignores order.
    EXPECT_EQ(shown[QStringLiteral("skills")].toArray(),
              (QJsonArray{QStringLiteral("Wuchtiger Hieb"), QStringLiteral("Schildwall"),
                          QStringLiteral("Kriegsschrei"), QStringLiteral("Fremd")}));
    // The value ranges as the program marks them, the design's cost icons, the pictures loaded.
    EXPECT_EQ(shown[QStringLiteral("ranges")].toArray(),
              (QJsonArray{QStringLiteral("+5..20"), QStringLiteral("3..12"), QStringLiteral("5..11"),
                          QStringLiteral("20..40%"), QStringLiteral("+1..3")}));
    EXPECT_EQ(shown[QStringLiteral("costIcons")].toArray().at(0).toString(),
              QStringLiteral("../design/skills_info_adrenaline.jpg"));
    EXPECT_TRUE(shown[QStringLiteral("picturesLoaded")].toBool());
    // "In Brevant öffnen" is the brevant: address of the same code, which the program opens.
    EXPECT_EQ(shown[QStringLiteral("open")].toString(), QStringLiteral("brevant:") + code);
    // The brevant: address goes through from-share-code as it stands, and must read the same as
    // the page.
    const Reading opened = programReading(shown[QStringLiteral("open")].toString(), program(), m_scratch.path());
    EXPECT_EQ(opened, pageReading(shown));
    // Only the phone screenshot is checked for being written and non-empty.
    EXPECT_TRUE(QFileInfo(shots + QStringLiteral("/phone.png")).size() > 0);
    expectOnlyTheTree(run);
}

// Each test runs once against the sample service and once against nginx, with the test name
// suffixed by TreeService::name.
INSTANTIATE_TEST_SUITE_P(, SharePage, ::testing::Values(Kind::Sample, Kind::Nginx),
                         [](const ::testing::TestParamInfo<Kind> &tested) {
                             return std::string(TreeService::name(tested.param));
                         });

} // namespace
} // namespace bvt::test
