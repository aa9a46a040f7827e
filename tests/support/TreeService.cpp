#include "TreeService.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

namespace bvt::test {

namespace {

// BVT_SOURCE_DIR is a string macro pasted in front of the literal, so the script is found in the
// source tree whatever the working folder is.
QString scriptPath() { return QStringLiteral(BVT_SOURCE_DIR "/scripts/serve-nginx.sh"); }

// A port nobody listens on right now (another process may still take it before nginx does).
quint16 freePort()
{
    // Listening on port 0 lets the system choose the port. The probe closes when it goes out of
    // scope, which leaves the port free for nginx. A failed listen returns 0.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// "GET /bvt/a.php?x=1 200" -> method, target, status.
tool::ServedRequest parseLogLine(const QByteArray &line)
{
    tool::ServedRequest request;
    // The method is everything before the first space, the status everything after the last space,
    // and the target everything in between, so a target containing spaces stays whole. For "GET
    // /bvt/a.php?x=1 200", first=3 and last=18, which gives "GET", "/bvt/a.php?x=1" (14 bytes) and
    // 200.
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    // A line with fewer than two spaces yields a default-constructed request instead of being
    // dropped.
    if (first < 0 || last <= first)
        return request;
    request.method = line.left(first);
    request.target = line.mid(first + 1, last - first - 1);
    // A status that is not a number becomes 0 through toInt.
    request.status = line.mid(last + 1).toInt();
    // A lone "-" in the method or target field is turned into an empty value.
    if (request.method == "-")
        request.method.clear();
    if (request.target == "-")
        request.target.clear();
    return request;
}

} // namespace

const char *TreeService::name(Kind kind) { return kind == Kind::Sample ? "sample" : "nginx"; }

std::unique_ptr<TreeService> TreeService::make(Kind kind)
{
    if (kind == Kind::Sample)
        return std::make_unique<SampleTreeService>();
    return std::make_unique<NginxTreeService>();
}

std::unique_ptr<TreeService> TreeService::over(tool::SampleServer &server)
{
    return std::make_unique<SampleTreeService>(&server);
}

QString TreeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }

QString SampleTreeService::start(const QString &tree)
{
    // Refused when a server is already set: either start() already succeeded, or the object was
    // made by over(). An existing server is therefore never replaced.
    if (m_server)
        return QStringLiteral("already serving");
    m_own = std::make_unique<tool::SampleServer>(tree);
    // Stderr logging is switched off so that the server's own per-request lines stay out of the
    // test output.
    m_own->setLogToStderr(false);
    QString error;
    // Port 0 lets the system choose the port, and port() later reads the real one back from the
    // server.
    if (!m_own->listen(QHostAddress(QHostAddress::LocalHost), 0, &error))
        return QStringLiteral("the sample service does not listen: ") + error;
    // m_server is set only after listen succeeds. After a failed start, port() therefore still
    // reports 0 and requests() stays empty.
    m_server = m_own.get();
    return {};
}

quint16 SampleTreeService::port() const { return m_server ? m_server->port() : 0; }

QList<tool::ServedRequest> SampleTreeService::requests() const
{
    return m_server ? m_server->requests() : QList<tool::ServedRequest>();
}

void SampleTreeService::clearRequests()
{
    if (m_server)
        m_server->clearRequests();
}

NginxTreeService::~NginxTreeService() { stop(); }

QString NginxTreeService::unavailable() const
{
    // nginx is looked for on PATH and also in /usr/sbin, which a PATH search alone may not cover.
    if (!QStandardPaths::findExecutable(QStringLiteral("nginx")).isEmpty()
        || !QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")}).isEmpty())
        return {};
    return QStringLiteral("nginx is not installed (scripts/install-deps.sh installs it)");
}

int NginxTreeService::runScript(const QStringList &arguments, QString *output) const
{
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The prefix reaches the script through the BVT_NGINX_PREFIX environment variable, so every
    // call of this object works in the same nginx folder.
    env.insert(QStringLiteral("BVT_NGINX_PREFIX"), prefix());
    script.setProcessEnvironment(env);
    // Stdout and stderr are merged so that *output holds both. start() searches that text for
    // "Address already in use".
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), QStringList{scriptPath()} + arguments);
    // The script gets 30 s. If it does not finish in time, it is killed, given 5 s more to end,
    // and the call returns -1.
    if (!script.waitForFinished(30000)) {
        script.kill();
        script.waitForFinished(5000);
        if (output)
            *output = QStringLiteral("serve-nginx.sh does not finish");
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(script.readAll());
    // A crash or kill also gives -1, which no normal exit code (0 to 255) can equal.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

QString NginxTreeService::start(const QString &tree)
{
    if (const QString why = unavailable(); !why.isEmpty())
        return why;
    // The temporary prefix folder is created together with the object and is invalid if it could
    // not be made.
    if (!m_prefix.isValid())
        return QStringLiteral("no temporary folder");
    QString output;
    // Another process may take the free port first; then another one is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (runScript({tree, QString::number(port)}, &output) == 0) {
            m_port = port;
            // A fresh start reads the access log from its first byte.
            m_logOffset = 0;
            // Should this process end without stopping it, nginx is stopped all the same.
            QProcess watcher;
            watcher.setProgram(QStringLiteral("bash"));
            watcher.setArguments(
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "while kill -0 %1 2>/dev/null; do sleep 1; done; BVT_NGINX_PREFIX='%2' bash '%3' --stop %4")
                     .arg(QCoreApplication::applicationPid())
                     .arg(prefix(), scriptPath())
                     .arg(port)});
            watcher.setStandardInputFile(QProcess::nullDevice());
            watcher.setStandardOutputFile(QProcess::nullDevice());
            watcher.setStandardErrorFile(QProcess::nullDevice());
            watcher.startDetached();
            return {};
        }
        if (!output.contains(QLatin1String("Address already in use")))
            break;
    }
    // The message carries the output of the last failed run.
    return QStringLiteral("serve-nginx.sh: ") + output;
}

void NginxTreeService::stop()
{
    // m_port of 0 means "never started or already stopped", so calling stop() and then destroying
    // the object does the work only once.
    if (m_port == 0)
        return;
    runScript({QStringLiteral("--stop"), QString::number(m_port)});
    m_port = 0;
}

QByteArray NginxTreeService::accessLog() const
{
    QFile log(prefix() + QStringLiteral("/logs/access.log"));
    // The result is empty when the log cannot be opened, for example before nginx has written it.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QList<tool::ServedRequest> NginxTreeService::requests() const
{
    QList<tool::ServedRequest> requests;
    // The bytes before m_logOffset were already cleared and are skipped. Empty pieces from the
    // split, such as the one after the final newline, produce no request.
    const QByteArray log = accessLog().mid(m_logOffset);
    for (const QByteArray &line : log.split('\n'))
        if (!line.isEmpty())
            requests << parseLogLine(line);
    return requests;
}

// Only the log's current size is remembered; the file itself stays as it is. Later calls to
// requests() parse just the lines appended after this point.
void NginxTreeService::clearRequests() { m_logOffset = accessLog().size(); }

} // namespace bvt::test
