#pragma once
// The updater against the sample service: the demo packed once per test program (with the built
// program files when BVT_BUILD_DIR holds them), served on loopback, and a program folder that
// holds the packed lists and the standard design, a loaded catalogue, the language file and
// picture map, a main window and the installed state of the offered version.
#include "ServiceFixture.h"

#include "Pack.h"
#include "Signing.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ReleaseManifest.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "network/gui/mUpdates.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/GuiTestTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace bvt::test {

class UpdateFixture : public ServiceFixture {
protected:
    static void SetUpTestSuite()
    {
        if (s_packed)
            return;
        s_packed = std::make_unique<QTemporaryDir>();
        const QString build = qEnvironmentVariable("BVT_BUILD_DIR");
        const QString bvt = build + QStringLiteral("/src/BVT.exe");
        const QString update = build + QStringLiteral("/tools/update/update.exe");
        tool::PackOptions options;
        options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
        options.out = s_packed->filePath(QStringLiteral("tree"));
        if (!build.isEmpty() && QFileInfo(bvt).isFile() && QFileInfo(update).isFile()) {
            // pack takes both program files from one folder.
            const QString programs = s_packed->filePath(QStringLiteral("programs"));
            QDir().mkpath(programs);
            copyFile(bvt, programs + QStringLiteral("/BVT.exe"));
            copyFile(update, programs + QStringLiteral("/update.exe"));
            options.programFiles = programs;
            s_withPrograms = true;
        }
        // The release manifest is signed with the build's key, which the program checks it with.
        options.keyDir = QStringLiteral(BVT_DEMO_KEY_DIR);
        tool::packServiceTree(options);
    }

    void SetUp() override
    {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        copyTree(s_packed->filePath(QStringLiteral("tree")), tree());
        createProgramFolders();
        for (const ServiceFile &list : listFiles())
            installList(list);
        // The lists came with their release, which the start kept as the accepted one.
        copyFile(tree(QStringLiteral("bvt/updates/release.txt")), folder.path(QStringLiteral("res/release.txt")));
        copyFile(tree(QStringLiteral("bvt/updates/release.txt.sig")), folder.path(QStringLiteral("res/release.sig")));
        copyTree(tree(QStringLiteral("bvt/design")), folder.path(QStringLiteral("gfx/design")));
        installAllPictures();
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        ASSERT_TRUE(ListsLoaded());
        const auto offered = servedData(QStringLiteral("bvt/updates/version.php"));
        runState().FullVersion = offered->ReadInteger("Info", "FullVersion", 0);
        runState().ImagVersion = offered->ReadInteger("Info", "ImagVersion", 0);
        runState().CustomSkins = offered->ReadString("Info", "CustomSkins", "standard");
        mainWindow = std::make_unique<TMain>();
        mainWindow->show();
    }

    void TearDown() override
    {
        updates.reset();
        mainWindow.reset();
        Desktop::setProgramTitle(QStringLiteral("Brevant"));
    }

    bool withPrograms() const { return s_withPrograms; }

    // Copies every file below from into to (folders created).
    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
            copyFile(source, target);
        }
    }

    // A plain copy (folders created, an old target replaced); QFile::copy would sync every file to disk.
    static void copyFile(const QString &from, const QString &to)
    {
        QFile in(from);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << from.toStdString();
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile out(to);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << to.toStdString();
        const QByteArray bytes = in.readAll();
        ASSERT_EQ(out.write(bytes), bytes.size()) << to.toStdString();
    }

    // A list of the program folder as the service sends it.
    void installList(const ServiceFile &list) const
    {
        copyFile(tree(QStringLiteral("bvt/") + list.path), folder.path(list.target));
    }

    void installAllPictures() const
    {
        copyTree(tree(QStringLiteral("skilldb/images/skills")), folder.path(QStringLiteral("gfx/skills")));
    }

    QByteArray served(const QString &relative) const
    {
        QFile file(tree(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A served data file, unscrambled.
    std::unique_ptr<TMemIniFile> servedData(const QString &relative) const { return OpenDataIni(tree(relative)); }

    // Serves a version answer (scrambled) made of the plain INI text, as a release of its own:
    // the signed release manifest names it.
    void serveVersionAnswer(const QByteArray &plainIni) const
    {
        IniModel model;
        model.loadPlainText(plainIni);
        const QByteArray bytes = scrambledBytes(model);
        serve(QStringLiteral("bvt/updates/version.php"), bytes);
        auto manifest = ReleaseManifest::parse(served(QStringLiteral("bvt/updates/release.txt")));
        ASSERT_TRUE(manifest.has_value());
        manifest->files.insert(versionPath(), ReleaseFile{bytes.size(), sha256Hex(bytes)});
        QByteArray secretKey;
        QString error;
        ASSERT_TRUE(tool::loadSecretKey(QStringLiteral(BVT_DEMO_KEY_DIR), &secretKey, &error)) << error.toStdString();
        serve(QStringLiteral("bvt/updates/release.txt"), manifest->text());
        serve(QStringLiteral("bvt/updates/release.txt.sig"), tool::signDetached(manifest->text(), secretKey));
    }

    // A list of the program folder, to change it before a run.
    std::unique_ptr<TMemIniFile> programList(const QString &relative) const
    {
        return OpenDataIni(folder.path(relative));
    }

    QString designFile(const char *name) const
    {
        return folder.path(QStringLiteral("gfx/design/")) + QLatin1String(name);
    }

    // The updater as the program opens it; the version request runs against the sample service.
    TUpdates *openUpdates()
    {
        updates = std::make_unique<TUpdates>();
        return updates.get();
    }

    // The targets the server saw, less the version requests (the release manifest, its signature
    // and the version answer).
    QList<QByteArray> fileRequests() const
    {
        QList<QByteArray> targets;
        for (const QByteArray &target : targetsSeen())
            if (target != "/bvt/updates/version.php" && !target.startsWith("/bvt/updates/release.txt"))
                targets << target;
        return targets;
    }

    QStringList boxTexts(Dialogs::Kind kind) const { return test::shownBoxTexts(kind); }

    seams::RecordingScope recording;
    std::unique_ptr<TMain> mainWindow;
    std::unique_ptr<TUpdates> updates;

private:
    static inline std::unique_ptr<QTemporaryDir> s_packed;
    static inline bool s_withPrograms = false;
};

} // namespace bvt::test
