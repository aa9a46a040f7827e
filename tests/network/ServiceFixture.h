#pragma once
// A sample service on 127.0.0.1 (ephemeral port) serving a temporary tree, the two service
// addresses pointed at it, and a temporary program folder with tmp/.
#include "Server.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace bvt::test {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_treeDir.isValid());
        QDir().mkpath(tree(QStringLiteral("bvt")));
        QDir().mkpath(tree(QStringLiteral("skilldb")));
        server = std::make_unique<tool::SampleServer>(tree());
        server->setLogToStderr(false);
        ASSERT_TRUE(server->listen());
        m_tools = std::make_unique<ScopedEnv>("BVT_TOOLS_URL", toolsUrl());
        m_skillDb = std::make_unique<ScopedEnv>("BVT_SKILLDB_URL", server->baseUrl() + QStringLiteral("skilldb/"));
        QDir().mkpath(folder.path(QStringLiteral("tmp")));
    }

    // A path inside the served tree.
    QString tree(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_treeDir.path() : m_treeDir.path() + QLatin1Char('/') + relative;
    }
    QString toolsUrl() const { return server->baseUrl() + QStringLiteral("bvt/"); }

    // Puts a file into the tree (folders created).
    void serve(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = tree(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    // The targets (path with query) of the requests the server has seen, in order.
    QList<QByteArray> targetsSeen() const
    {
        QList<QByteArray> targets;
        for (const auto &r : server->requests())
            targets << r.target;
        return targets;
    }

    ProgramFolder folder;
    std::unique_ptr<tool::SampleServer> server;

private:
    QTemporaryDir m_treeDir;
    std::unique_ptr<ScopedEnv> m_tools;
    std::unique_ptr<ScopedEnv> m_skillDb;
};

// Bytes that differ from position to position, so a cut or shifted body shows.
inline QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace bvt::test
