#pragma once
// A web server that serves a folder tree on 127.0.0.1: the sample service in this process, or
// Debian's nginx started through scripts/serve-nginx.sh. Both log one line per request (method,
// target as sent, status), which the tests read back.
#include "Server.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

namespace bvt::test {

class TreeService {
public:
    enum class Kind { Sample, Nginx };
    static const char *name(Kind kind);
    static std::unique_ptr<TreeService> make(Kind kind);
    // The sample service already running in this process, not owned.
    static std::unique_ptr<TreeService> over(tool::SampleServer &server);

    virtual ~TreeService() = default;
    // Why this kind cannot run on this machine; empty when it can.
    virtual QString unavailable() const { return {}; }
    // Serves the tree; empty when it does, else why not.
    virtual QString start(const QString &tree) = 0;
    virtual quint16 port() const = 0;
    // "http://127.0.0.1:PORT/"
    QString baseUrl() const;
    // The requests answered since the start or the last clearRequests(), in order.
    virtual QList<tool::ServedRequest> requests() const = 0;
    virtual void clearRequests() = 0;
};

inline void PrintTo(TreeService::Kind kind, std::ostream *os) { *os << TreeService::name(kind); }

class SampleTreeService : public TreeService {
public:
    explicit SampleTreeService(tool::SampleServer *existing = nullptr) : m_server(existing) {}
    QString start(const QString &tree) override;
    quint16 port() const override;
    QList<tool::ServedRequest> requests() const override;
    void clearRequests() override;

private:
    std::unique_ptr<tool::SampleServer> m_own;
    tool::SampleServer *m_server;
};

class NginxTreeService : public TreeService {
public:
    ~NginxTreeService() override;
    QString unavailable() const override;
    QString start(const QString &tree) override;
    quint16 port() const override { return m_port; }
    QList<tool::ServedRequest> requests() const override;
    void clearRequests() override;
    // The folder nginx writes into (configuration, pid file, logs).
    QString prefix() const { return m_prefix.filePath(QStringLiteral("nginx")); }
    // Runs scripts/serve-nginx.sh with these arguments and this object's prefix; its exit code,
    // and its output and error text in *output.
    int runScript(const QStringList &arguments, QString *output = nullptr) const;
    void stop();

private:
    QByteArray accessLog() const;

    QTemporaryDir m_prefix;
    quint16 m_port = 0;
    qsizetype m_logOffset = 0;
};

} // namespace bvt::test
