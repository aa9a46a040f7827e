// The demo service end to end: the demo sources packed into a service tree, served on loopback,
// and every file the program needs fetched through DownloadFile into an empty program folder.
#include "ServiceFixture.h"

#include "Pack.h"
#include "network/core/HttpClient.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "platform/core/TextCodec.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/ProgramFiles.h"
#include "startup/core/StartupChecks.h"
#include "support/MissingTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <set>

using namespace bvt;
using bvt::test::ServiceFixture;

namespace {

// The built BVT.exe and update.exe; empty when the build folder does not hold both.
struct BuiltPrograms {
    QString bvt;
    QString update;
    // Only bvt is checked, because builtPrograms returns both paths or neither.
    bool present() const { return !bvt.isEmpty(); }
};

BuiltPrograms builtPrograms()
{
    // The build folder comes from the environment. Without it, or with either program file
    // missing, an empty result is returned.
    const QString build = qEnvironmentVariable("BVT_BUILD_DIR");
    if (build.isEmpty())
        return {};
    const BuiltPrograms built{build + QStringLiteral("/src/BVT.exe"),
                              build + QStringLiteral("/tools/update/update.exe")};
    if (!QFileInfo(built.bvt).isFile() || !QFileInfo(built.update).isFile())
        return {};
    return built;
}

class DemoServiceTest : public ServiceFixture {
protected:
    // Packs the demo sources into the service tree, with skill database addresses on the loopback
    // server. Program files and the demo key folder are added only when both programs are built.
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so its failure must be
        // checked here.
        if (HasFatalFailure())
            return;
        tool::PackOptions options;
        options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
        options.out = tree();
        options.toolsUrl = toolsUrl();
        options.skillDbUrl = server->baseUrl() + QStringLiteral("skilldb/");
        m_built = builtPrograms();
        if (m_built.present()) {
            // pack takes both program files from one folder.
            ASSERT_TRUE(m_programDir.isValid());
            ASSERT_TRUE(QFile::copy(m_built.bvt, m_programDir.filePath(QStringLiteral("BVT.exe"))));
            ASSERT_TRUE(QFile::copy(m_built.update, m_programDir.filePath(QStringLiteral("update.exe"))));
            options.programFiles = m_programDir.path();
            options.keyDir = QStringLiteral(BVT_DEMO_KEY_DIR);
        }
        packed = tool::packServiceTree(options);
        // The rest of the tests need at least one packed skill.
        ASSERT_GT(packed.skills, 0);
    }

    // Fetches one file into the program folder (its folders created) and notes the requests it
    // should cost: the file, and for a program file its signature.
    void fetch(const QString &target, const QString &servicePath, int base = ToolService)
    {
        // An ASSERT in this helper returns only from the helper, so callers check HasFatalFailure
        // afterwards.
        const QString full = folder.path(target);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath())) << full.toStdString();
        ASSERT_TRUE(DownloadFile(full, servicePath, base, client)) << servicePath.toStdString();
        // The request path is the service path under "/skilldb/" for the skill database and under
        // "/bvt/" for every other base.
        const QByteArray sent = (base == SkillDatabase ? "/skilldb/" : "/bvt/") + servicePath.toLatin1();
        m_expectedRequests << sent;
        if (target == newProgramFileName() || target == updaterFileName())
            m_expectedRequests << sent + ".sig";
    }

    void fetchVersionAndLists()
    {
        // The version answer is fetched first, then each list file at its own target.
        fetch(versionAnswerTarget(), versionPath());
        for (const ServiceFile &list : listFiles())
            fetch(list.target, list.path);
    }

    // A fetched data file, unscrambled.
    std::unique_ptr<TMemIniFile> fetchedList(const QString &target) const
    {
        EXPECT_TRUE(folder.exists(target)) << target.toStdString();
        // The existence check is an EXPECT, so a missing file is reported and opening is still
        // attempted.
        return OpenDataIni(folder.path(target));
    }

    QByteArray md5Of(const QString &target) const { return GetFileMD5(folder.path(target)); }

    // Every request the server saw was answered with success and was one of the fetches above.
    void expectOneRequestPerFetchedFile() const
    {
        QList<QByteArray> seen;
        for (const tool::ServedRequest &request : server->requests()) {
            EXPECT_EQ(request.status, 200) << request.target.constData();
            seen << request.target;
        }
        // Both lists are sorted, so the order of requests does not matter, but duplicates do: a
        // file fetched twice must have been requested twice.
        QList<QByteArray> expected = m_expectedRequests;
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }

    tool::PackResult packed;
    BuiltPrograms m_built;
    HttpClient client;

private:
    QTemporaryDir m_programDir;
    QList<QByteArray> m_expectedRequests;
};

TEST_F(DemoServiceTest, EveryListPictureAndDesignFileArrivesIntactAndTheCatalogueLoads)
{
    fetchVersionAndLists();
    ASSERT_FALSE(HasFatalFailure());

    // Skill pictures: each name once, however many rows share it.
    const auto skills = fetchedList(QStringLiteral("res/skills.txt"));
    // The "Info" section's key "0" holds the last row index, so a last row of 4 means 5 packed
    // skills.
    const int lastRow = skills->ReadInteger("Info", "0", -1);
    ASSERT_EQ(lastRow + 1, packed.skills);
    std::set<QByteArray> pictures;
    for (int r = 0; r <= lastRow; ++r) {
        const QByteArray row = QByteArray::number(r);
        const QByteArray picture = skills->ReadString(row, "7", "");
        ASSERT_FALSE(picture.isEmpty()) << "row " << r;
        // The set lets each picture name be fetched once, as the one-request check demands, even
        // when several rows share it.
        if (pictures.insert(picture).second)
            fetch(QStringLiteral("gfx/skills/") + fromAnsi(picture), skillPicturePath(picture), SkillDatabase);
        ASSERT_FALSE(HasFatalFailure());
    }
    // Every row, including rows sharing a picture, must carry a 32-character MD5 under key "8"
    // that matches the fetched file.
    for (int r = 0; r <= lastRow; ++r) {
        const QByteArray row = QByteArray::number(r);
        const QByteArray expected = skills->ReadString(row, "8", "");
        EXPECT_EQ(expected.size(), 32) << "row " << r;
        EXPECT_EQ(md5Of(QStringLiteral("gfx/skills/") + fromAnsi(skills->ReadString(row, "7", ""))), expected)
            << "row " << r;
    }

    // Design files.
    const auto graphics = fetchedList(QStringLiteral("res/graphics.txt"));
    struct Section {
        const char *name;
        int packedCount;
        QString folder;
        QString (*servicePath)(const QByteArray &);
    };
    // Design and font files share the folder gfx/design/, and custom files go to gfx/custom/. Each
    // section stores its last index under "Info" and each file's MD5 under its key followed by
    // "H", as in "0H".
    const Section sections[] = {
        {"Design", packed.designFiles, QStringLiteral("gfx/design/"), designFilePath},
        {"Font", packed.fontFiles, QStringLiteral("gfx/design/"), designFilePath},
        {"Custom", packed.customFiles, QStringLiteral("gfx/custom/"), customFilePath},
    };
    bool nestedCustomFile = false;
    for (const Section &s : sections) {
        const int last = graphics->ReadInteger(s.name, "Info", -1);
        EXPECT_EQ(last + 1, s.packedCount) << s.name;
        for (int i = 0; i <= last; ++i) {
            const QByteArray key = QByteArray::number(i);
            const QByteArray name = graphics->ReadString(s.name, key, "");
            ASSERT_FALSE(name.isEmpty()) << s.name << " " << i;
            const QString target = s.folder + fromAnsi(name);
            fetch(target, s.servicePath(name));
            ASSERT_FALSE(HasFatalFailure());
            const QByteArray expected = graphics->ReadString(s.name, key + "H", "");
            EXPECT_EQ(expected.size(), 32) << target.toStdString();
            EXPECT_EQ(md5Of(target), expected) << target.toStdString();
            // A custom name with two or more slashes lies below a sub-folder of its design. The
            // demo data must hold at least one such name.
            if (s.folder == QLatin1String("gfx/custom/") && name.count('/') >= 2)
                nestedCustomFile = true;
        }
    }
    EXPECT_TRUE(nestedCustomFile) << "no custom file below a sub-folder of its design";

    // The catalogue loads from the fetched files alone, must have one row per packed skill, and
    // must find every skill picture.
    catalogue().LoadCatalogue();
    EXPECT_TRUE(ListsLoaded());
    EXPECT_EQ(catalogue().rowCount(), packed.skills);
    EXPECT_EQ(countMissingSkillPictures(), 0);
    EXPECT_TRUE(designAndLanguageCheck());

    expectOneRequestPerFetchedFile();
}

TEST_F(DemoServiceTest, ProgramFilesPassTheSignatureCheckAndMatchTheVersionAnswer)
{
    // Without both built programs there are no program files in the tree to fetch.
    if (!m_built.present())
        BVT_SKIP_OR_FAIL("BVT.exe or update.exe is not built in BVT_BUILD_DIR");

    fetch(versionAnswerTarget(), versionPath());
    fetch(updaterFileName(), updaterProgramPath());
    fetch(newProgramFileName(), programFilePath());
    ASSERT_FALSE(HasFatalFailure());

    // The version answer's FullHash and UpdateHash must match both the fetched files and the built
    // originals.
    const auto version = fetchedList(versionAnswerTarget());
    const QByteArray fullHash = version->ReadString("Info", "FullHash", "");
    const QByteArray updateHash = version->ReadString("Info", "UpdateHash", "");
    EXPECT_EQ(fullHash.size(), 32);
    EXPECT_EQ(md5Of(newProgramFileName()), fullHash);
    EXPECT_EQ(md5Of(updaterFileName()), updateHash);
    // What arrived is what was built.
    EXPECT_EQ(GetFileMD5(m_built.bvt), fullHash);
    EXPECT_EQ(GetFileMD5(m_built.update), updateHash);

    expectOneRequestPerFetchedFile();
}

} // namespace
