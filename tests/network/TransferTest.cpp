/*
 * Tests the download path end to end against the fixture's loopback service. DownloadFile is
 * expected to fetch into the buffer tmp/download.dat and move it over the target only when the
 * answer is complete and passes its checks; otherwise the old target stays. Each test first puts
 * files into the served tree, optionally sets a server fault for a path, then downloads and
 * inspects the program folder and the requests the server recorded. ProgramFileTest adds a demo
 * secret key so that program files can be served with detached signatures. Plain tests at the end
 * cover ReplaceFile, makeWritesDurable, GetFileMD5 and IsOnline without a server.
 */
#include "ServiceFixture.h"

#include "Signing.h"
#include "network/core/HttpClient.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "platform/core/FileError.h"
#include "platform/core/OnlineCheck.h"

#include "platform/core/SaveFile.h"
#include "support/MissingTool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace bvt;
using bvt::test::patternBytes;
using bvt::test::ProgramFolder;
using bvt::test::ServiceFixture;
using bvt::tool::ServerFault;

namespace {

class TransferTest : public ServiceFixture {
protected:
    // Targets are absolute paths inside the fixture's program folder, whose tmp/ the fixture's
    // SetUp creates.
    QString target(const QString &relative) const { return folder.path(relative); }
    // Every download in these tests goes through this one buffer file, so its bytes show what
    // arrived before a failure.
    QByteArray bufferBytes() const { return folder.readRaw(QStringLiteral("tmp/download.dat")); }
    bool bufferExists() const { return folder.exists(QStringLiteral("tmp/download.dat")); }

    // One client per test, so a timeout or limit set in one test does not reach the next.
    HttpClient client;
};

TEST_F(TransferTest, DownloadReplacesTheTargetAndEmptiesTheBuffer)
{
    serve(QStringLiteral("bvt/updates/skilllist.php"), "new list");
    folder.writeRaw(QStringLiteral("res/skills.txt"), "old list");
    EXPECT_TRUE(
        DownloadFile(target(QStringLiteral("res/skills.txt")), QStringLiteral("updates/skilllist.php"), 0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/skills.txt")), QByteArray("new list"));
    // A successful download moves the buffer into place, so no buffer file remains.
    EXPECT_FALSE(bufferExists());
}

TEST_F(TransferTest, BaseOneIsTheSkillDatabaseAnyOtherTheToolService)
{
    serve(QStringLiteral("skilldb/images/skills/a.jpg"), "from skilldb");
    serve(QStringLiteral("bvt/images/skills/a.jpg"), "from tools");
    // Only base 1 selects the skill database; 0, 2 and the negative value all have to fall back to
    // the tool service.
    for (int base : {1, 0, 2, -1}) {
        // Clearing per base makes targetsSeen hold just this download's requests, so the check
        // below also proves exactly one request was made.
        server->clearRequests();
        ASSERT_TRUE(DownloadFile(target(QStringLiteral("a.jpg")), skillPicturePath("a.jpg"), base, client)) << base;
        EXPECT_EQ(folder.readRaw(QStringLiteral("a.jpg")), QByteArray(base == 1 ? "from skilldb" : "from tools"))
            << base;
        EXPECT_EQ(targetsSeen(),
                  QList<QByteArray>{base == 1 ? "/skilldb/images/skills/a.jpg" : "/bvt/images/skills/a.jpg"});
    }
}

TEST_F(TransferTest, NamesFromListsReachTheServerUnchanged)
{
    // The list supplies single-byte name bytes, while the served tree stores the name UTF-8
    // encoded; the '#' and '%' in it must survive as literal name characters for the request to
    // hit the file.
    const QByteArray name = "Ordner/M\xF6nch #1 100%.jpg"; // data-file bytes
    serve(QString::fromUtf8("bvt/custom/Ordner/M\xC3\xB6nch #1 100%.jpg"), "picture");
    QDir().mkpath(target(QStringLiteral("gfx/custom/Ordner")));
    EXPECT_TRUE(DownloadFile(target(QStringLiteral("gfx/custom/Ordner/x.jpg")), customFilePath(name), 0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("gfx/custom/Ordner/x.jpg")), QByteArray("picture"));
}

TEST_F(TransferTest, AFailedAnswerLeavesTheTargetAlone)
{
    serve(QStringLiteral("bvt/new.php"), "new");
    server->setFault("/bvt/error.php", ServerFault::answering(500));
    server->setFault("/bvt/moved.php", ServerFault::answering(302, "/bvt/new.php"));
    // A 404 for the unserved file, a 500, and a 302 whose Location exists: the redirect must not
    // be followed, so all three count as failures.
    for (const char *path : {"missing.php", "error.php", "moved.php"}) {
        folder.writeRaw(QStringLiteral("res/target.txt"), "old");
        EXPECT_FALSE(DownloadFile(target(QStringLiteral("res/target.txt")), QLatin1String(path), 0, client)) << path;
        EXPECT_EQ(folder.readRaw(QStringLiteral("res/target.txt")), QByteArray("old")) << path;
        // After a failed answer the buffer is still there but empty, unlike a broken body, which
        // keeps its part.
        EXPECT_TRUE(bufferExists()) << path;
        EXPECT_TRUE(bufferBytes().isEmpty()) << path;
    }
}

TEST_F(TransferTest, ABrokenTransferKeepsTheOldTargetAndThePartInTheBuffer)
{
    const QByteArray file = patternBytes(10000);
    serve(QStringLiteral("bvt/updates/languagelist.php"), file);
    // The server stops after 4000 of the 10000 bytes; the position-dependent pattern makes the
    // kept part checkable byte for byte.
    server->setFault("/bvt/updates/languagelist.php", ServerFault::closingAfter(4000));
    folder.writeRaw(QStringLiteral("res/languages.txt"), "old");
    EXPECT_FALSE(DownloadFile(target(QStringLiteral("res/languages.txt")), QStringLiteral("updates/languagelist.php"),
                              0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/languages.txt")), QByteArray("old"));
    EXPECT_EQ(bufferBytes(), file.left(4000));
}

TEST_F(TransferTest, AReadTimeoutKeepsTheOldTarget)
{
    serve(QStringLiteral("bvt/slow.php"), patternBytes(3000));
    // The server goes quiet after 1000 bytes, and the 300 read timeout set below must end the
    // download while the first 1000 bytes stay in the buffer.
    server->setFault("/bvt/slow.php", ServerFault::stallingAfter(1000));
    folder.writeRaw(QStringLiteral("res/target.txt"), "old");
    client.setReadTimeout(300);
    EXPECT_FALSE(DownloadFile(target(QStringLiteral("res/target.txt")), QStringLiteral("slow.php"), 0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/target.txt")), QByteArray("old"));
    EXPECT_EQ(bufferBytes(), patternBytes(1000));
}

TEST_F(TransferTest, AFileThatIsNotCompleteAndRightNeverReplacesItsTarget)
{
    const QByteArray file = patternBytes(10000);
    // The expected checksum is the lowercase hex MD5 of the whole served file.
    const QByteArray md5 = QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex();
    serve(QStringLiteral("bvt/design/a.jpg"), file);
    // Each case pairs a server fault with a DownloadCheck (checksum, size limit); only the first
    // case, with the matching checksum and no fault, may replace the target.
    const struct {
        const char *what;
        ServerFault fault;
        DownloadCheck check;
        bool ending; // the program ends while the body arrives
        bool accepted;
    } cases[] = {
        {"its checksum", ServerFault(), {md5, HttpClient::AnySize}, false, true},
        {"another checksum", ServerFault(), {QByteArray(32, '0'), HttpClient::AnySize}, false, false},
        // Without a size the close looks like the end; the checksum tells.
        {"no size, closed early",
         ServerFault::withoutLength() + ServerFault::closingAfter(4000),
         {md5, HttpClient::AnySize},
         false,
         false},
        {"larger than allowed", ServerFault(), {{}, 9999}, false, false},
        {"no size, the program ends meanwhile",
         ServerFault::withoutLength() + ServerFault::inPieces(500, 100),
         {},
         true,
         false},
    };
    // The same path is reused for every case, so setFault replaces the previous case's fault and
    // the target is rewritten to "old" each time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->setFault("/bvt/design/a.jpg", c.fault);
        folder.writeRaw(QStringLiteral("gfx/design/a.jpg"), "old");
        // Starting from the opposite of the expected result makes the check fail if the download
        // never ran, for example if the event loop ended before the timer fired.
        bool fetched = !c.accepted;
        const auto download = [&] {
            fetched =
                DownloadFile(target(QStringLiteral("gfx/design/a.jpg")), designFilePath("a.jpg"), 0, client, c.check);
        };
        // For the ending case the download runs inside QCoreApplication::exec; the inner timer
        // asks the application to exit 400 later while the slow, length-less body is still
        // arriving, and DownloadFile is expected to give up and return false.
        if (c.ending) {
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(400, [] { QCoreApplication::exit(0); });
                download();
            });
            QCoreApplication::exec();
        } else {
            download();
        }
        EXPECT_EQ(fetched, c.accepted);
        EXPECT_EQ(folder.readRaw(QStringLiteral("gfx/design/a.jpg")), c.accepted ? file : QByteArray("old"));
    }
}

TEST_F(TransferTest, ATargetThatCannotBeReplacedIsAFailure)
{
    // A folder holds the target's place: the complete file cannot be renamed over it.
    serve(QStringLiteral("bvt/design/a.jpg"), "new");
    // Writing a file inside gfx/design/a.jpg turns that path into a non-empty folder, so the
    // rename onto it fails.
    folder.writeRaw(QStringLiteral("gfx/design/a.jpg/inside.jpg"), "kept");
    EXPECT_FALSE(DownloadFile(target(QStringLiteral("gfx/design/a.jpg")), designFilePath("a.jpg"), 0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("gfx/design/a.jpg/inside.jpg")), QByteArray("kept"));
    // Even when the final rename fails, the buffer is not left behind.
    EXPECT_FALSE(bufferExists());
}

TEST_F(TransferTest, ABufferThatCannotBeCreatedIsAnError)
{
    serve(QStringLiteral("bvt/a.php"), "a");
    // Without tmp/ the buffer cannot be opened; this must throw FileError before any request is
    // sent, as the empty request list below checks.
    QDir(folder.path(QStringLiteral("tmp"))).removeRecursively();
    EXPECT_THROW(DownloadFile(target(QStringLiteral("a.txt")), QStringLiteral("a.php"), 0, client), FileError);
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(TransferTest, TheBufferStartsEmptyForEveryDownload)
{
    // Leftover bytes in the buffer must be discarded, so even a failing download leaves an empty
    // buffer.
    folder.writeRaw(QStringLiteral("tmp/download.dat"), "left over from before");
    EXPECT_FALSE(DownloadFile(target(QStringLiteral("a.txt")), QStringLiteral("missing.php"), 0, client));
    EXPECT_TRUE(bufferExists());
    EXPECT_TRUE(bufferBytes().isEmpty());
}

// Program files are accepted only with a valid signature of the maker's (demo) key.
class ProgramFileTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        QString error;
        // Without the demo key the test is skipped or failed by BVT_SKIP_OR_FAIL, so no case runs
        // without signatures.
        if (!tool::loadSecretKey(QStringLiteral(BVT_DEMO_KEY_DIR), &m_secretKey, &error))
            BVT_SKIP_OR_FAIL("no demo secret key: " << error.toStdString());
    }
    QByteArray signature(const QByteArray &data) const { return tool::signDetached(data, m_secretKey); }

    QByteArray m_secretKey;
};

TEST_F(ProgramFileTest, AcceptsOnlyAValidSignature)
{
    const QByteArray program = patternBytes(50000);
    QByteArray forged = signature(program);
    // Flipping the lowest bit of one byte gives a signature of the right form that no longer
    // verifies.
    forged[10] = char(forged[10] ^ 1);
    struct Case {
        const char *name;
        std::optional<QByteArray> sig;
        bool accepted;
    };
    // Only the first case is an untouched signature of exactly the served bytes; every other
    // variant, including a missing .sig file, must be refused.
    const Case cases[] = {
        {"valid", signature(program), true},
        {"of other bytes", signature(program + "x"), false},
        {"altered", forged, false},
        {"too short", signature(program).left(63), false},
        {"hex text", signature(program).toHex(), false},
        {"missing", std::nullopt, false},
        {"longer than a signature may be", signature(program) + QByteArray(2000, 'x'), false},
    };
    // All three program paths share the signature rule; the recovery update lands in the same
    // target file as the updater.
    const struct {
        QString servicePath;
        QString target;
    } programs[] = {
        {updaterProgramPath(), updaterFileName()},
        {programFilePath(), newProgramFileName()},
        {recoveryUpdatePath(), updaterFileName()},
    };
    for (const auto &p : programs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(p.servicePath.toStdString() + " " + c.name);
            serve(QStringLiteral("bvt/") + p.servicePath, program);
            // A .sig from an earlier case is removed first, because serve only writes one when the
            // case has a signature.
            QFile::remove(tree(QStringLiteral("bvt/") + p.servicePath + QStringLiteral(".sig")));
            if (c.sig)
                serve(QStringLiteral("bvt/") + p.servicePath + QStringLiteral(".sig"), *c.sig);
            // Removing the target before rewriting it means the executable check starts from a
            // newly created file rather than one an earlier accepted case made executable.
            QFile::remove(target(p.target));
            folder.writeRaw(p.target, "old program");

            EXPECT_EQ(DownloadFile(target(p.target), p.servicePath, 0, client), c.accepted);
            EXPECT_EQ(folder.readRaw(p.target), c.accepted ? program : QByteArray("old program"));
            // Accepted or not, a program download leaves no buffer file behind.
            EXPECT_FALSE(bufferExists());
            // An accepted program file can be started.
            EXPECT_EQ(QFileInfo(target(p.target)).isExecutable(), c.accepted);
        }
    }
}

TEST_F(ProgramFileTest, OtherFilesNeedNoSignature)
{
    serve(QStringLiteral("bvt/design/update.exe.jpg"), "picture");
    QDir().mkpath(target(QStringLiteral("gfx/design")));
    EXPECT_TRUE(
        DownloadFile(target(QStringLiteral("gfx/design/update.exe.jpg")), designFilePath("update.exe.jpg"), 0, client));
    EXPECT_EQ(folder.readRaw(QStringLiteral("gfx/design/update.exe.jpg")), QByteArray("picture"));
    // A file whose name merely contains update.exe is not a program file, so no signature is
    // requested for it.
    EXPECT_FALSE(targetsSeen().contains("/bvt/design/update.exe.jpg.sig"));
}

TEST(ReplaceFile, CopiesOverTheTargetAndRemovesTheSource)
{
    ProgramFolder folder;
    const QString source = folder.path(QStringLiteral("source.dat"));
    const QString target = folder.path(QStringLiteral("target.dat"));
    struct Case {
        const char *name;
        std::optional<QByteArray> source;
        std::optional<QByteArray> target;
        // An overwrite of 0 still replaces a target that can be deleted, as the fifth case
        // expects.
        int overwrite;
        bool result;
        std::optional<QByteArray> targetAfter;
    };
    const Case cases[] = {
        {"missing source", std::nullopt, QByteArray("old"), 1, false, QByteArray("old")},
        {"missing source, no target", std::nullopt, std::nullopt, 1, false, std::nullopt},
        {"no target", QByteArray("new"), std::nullopt, 1, true, QByteArray("new")},
        {"overwrite", QByteArray("new"), QByteArray("old content"), 1, true, QByteArray("new")},
        {"deletable target without overwrite", QByteArray("new"), QByteArray("old"), 0, true, QByteArray("new")},
        {"empty source", QByteArray(), QByteArray("old"), 1, true, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first so that each case's optional contents decide alone what
        // exists.
        QFile::remove(source);
        QFile::remove(target);
        if (c.source)
            folder.writeRaw(QStringLiteral("source.dat"), *c.source);
        if (c.target)
            folder.writeRaw(QStringLiteral("target.dat"), *c.target);
        EXPECT_EQ(ReplaceFile(source, target, c.overwrite), c.result);
        // The source is gone after every case, whether the replacement succeeded or not.
        EXPECT_FALSE(QFileInfo::exists(source));
        EXPECT_EQ(QFileInfo::exists(target), c.targetAfter.has_value());
        if (c.targetAfter) {
            EXPECT_EQ(folder.readRaw(QStringLiteral("target.dat")), *c.targetAfter);
        }
    }
}

TEST(ReplaceFile, AFailedCopyStillRemovesTheSource)
{
    ProgramFolder folder;
    folder.writeRaw(QStringLiteral("source.dat"), "new");
    // The target's folder does not exist, so the copy cannot be made.
    EXPECT_FALSE(
        ReplaceFile(folder.path(QStringLiteral("source.dat")), folder.path(QStringLiteral("no/such/target.dat")), 1));
    EXPECT_FALSE(folder.exists(QStringLiteral("source.dat")));
}

TEST(ReplaceFile, PutsTheWholeFileInPlaceAcrossFileSystemsToo)
{
    // /dev/shm is a file system of its own: a rename from there cannot work.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/bvt-XXXXXX"));
    // Without a writable /dev/shm the cross-file-system case cannot be set up, so the test is
    // skipped rather than failed.
    if (!elsewhere.isValid())
        GTEST_SKIP() << "no /dev/shm";

    ProgramFolder folder;
    const QString source = elsewhere.filePath(QStringLiteral("new.jpg"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 300000 bytes of the pattern, large enough for a copy cut short to show.
        file.write(patternBytes(300000));
    }
    folder.writeRaw(QStringLiteral("gfx/design/a.jpg"), "old");
    EXPECT_TRUE(ReplaceFile(source, folder.path(QStringLiteral("gfx/design/a.jpg")), 1));
    EXPECT_EQ(folder.readRaw(QStringLiteral("gfx/design/a.jpg")), patternBytes(300000));
    EXPECT_FALSE(QFileInfo::exists(source));
    // Nothing of the copy is left beside the target.
    EXPECT_EQ(QDir(folder.path(QStringLiteral("gfx/design"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.jpg")});
}

TEST(DurableWrites, SyncEachFileSystemOnceAndSayWhatFailed)
{
    ProgramFolder folder;
    folder.writeRaw(QStringLiteral("gfx/skills/a.jpg"), "a");
    QString error;
    // Folders and a file may be passed together; all of them existing gives true.
    EXPECT_TRUE(makeWritesDurable(
        {folder.path(), folder.path(QStringLiteral("gfx/skills")), folder.path(QStringLiteral("gfx/skills/a.jpg"))},
        &error))
        << error.toStdString();
    // A path that does not exist makes the call fail, and the error text has to name that path.
    EXPECT_FALSE(makeWritesDurable({folder.path(QStringLiteral("gone"))}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gone"))) << error.toStdString();
}

TEST(GetFileMD5, GivesLowerCaseHexOrTheEmptyText)
{
    ProgramFolder folder;
    folder.writeRaw(QStringLiteral("empty.dat"), "");
    folder.writeRaw(QStringLiteral("abc.dat"), "abc");
    folder.writeRaw(QStringLiteral("fox.dat"), "The quick brown fox jumps over the lazy dog");
    QDir().mkpath(folder.path(QStringLiteral("folder")));
    const struct {
        const char *file;
        QByteArray md5;
    } cases[] = {
        {"empty.dat", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc.dat", "900150983cd24fb0d6963f7d28e17f72"},
        {"fox.dat", "9e107d9d372bb6826bd81d3542a419d6"},
        {"missing.dat", ""},
        {"folder", ""},
    };
    // A missing file and a folder both give the empty text instead of a hash.
    for (const auto &c : cases)
        EXPECT_EQ(GetFileMD5(folder.path(QLatin1String(c.file))), c.md5) << c.file;
}

TEST(IsOnline, FollowsTheSystemsReport)
{
    for (bool online : {true, false}) {
        bvt::testing::setOnlineOverride(online);
        EXPECT_EQ(IsOnline(), online);
    }
    // Clearing the override afterwards lets later tests see the system's real report again.
    bvt::testing::setOnlineOverride(std::nullopt);
}

} // namespace
