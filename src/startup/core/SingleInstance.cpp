/*
 * Lets one process per instance folder become the first: it holds a lock file for its whole run
 * and listens on a local channel next to it. A later start finds the lock taken and sends its
 * first argument as a hand-off block over that channel, retrying within a short patience, then
 * ends. The first instance gathers each connection's bytes until a block is complete, decodes it
 * and emits handOff. Texts wait in a queue until setReady(true) says the receiver can take them.
 */
#include "startup/core/SingleInstance.h"

#include "platform/core/FileName.h"

#include "data/Folders.h"
#include "startup/core/HandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QLatin1String>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <utility>

namespace bvt {

namespace {

// The total time a later start keeps trying to hand off, shared by all attempts, and the pause
// between attempts.
constexpr int HandOffPatienceMs = 2000;
constexpr int HandOffRetryMs = 50;

// The lock is held for the whole run, so its age says nothing; only a lock whose process is gone is stale.
std::unique_ptr<QLockFile> makeLock(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(instanceLockPath(folder));
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString instanceFolder() { return userRuntimeFolder(GetAppDataPath() + QStringLiteral("felsgrund/BVT")); }

// The lock file and the channel share the instance name, so both can be found from the folder
// alone.
QString instanceLockPath(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(InstanceName) + QLatin1String(".lock");
}

QString instanceChannelPath(const QString &folder) { return folder + QLatin1Char('/') + QLatin1String(InstanceName); }

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) {}

SingleInstance::~SingleInstance()
{
    // Connections still open are dropped without a hand-off.
    m_received.clear();
    if (m_server)
        m_server->close();
}

// Once this call has succeeded, later calls return true at once. tryLock(0) does not wait, and on
// failure the error is kept for lockProblemText. The server starts only after the lock is held, so
// only the lock owner listens.
bool SingleInstance::tryBecomeFirst()
{
    if (m_first)
        return true;
    if (m_folder.isEmpty())
        return false;
    auto lock = makeLock(m_folder);
    if (!lock->tryLock(0)) {
        m_lockError = lock->error();
        return false;
    }
    m_lock = std::move(lock);
    startListening();
    m_first = true;
    return true;
}

// Returns empty when the lock is simply held by another instance or the error is not one of these
// three, which tells the caller to try a hand-off; non-empty text means this start should end.
QString SingleInstance::lockProblemText() const
{
    if (m_first || m_folder.isEmpty())
        return {};
    const QString path = instanceLockPath(m_folder);
    const QFileInfo info(path);
    QString reason;
    if (m_lockError == QLockFile::PermissionError)
        reason = QString::fromUtf8("Es fehlt das Recht, in diesen Ordner zu schreiben.");
    else if (m_lockError == QLockFile::UnknownError)
        reason = QString::fromUtf8("Sie ließ sich nicht schreiben; vielleicht ist der Datenträger voll.");
    else if (m_lockError == QLockFile::LockFailedError && info.exists() && !info.isFile())
        reason = QString::fromUtf8("Ihr Name ist schon von etwas belegt, das keine Sperrdatei ist.");
    else
        return {};
    return QString::fromUtf8("Das Programm kann seine Sperrdatei nicht anlegen:\n") + QDir::toNativeSeparators(path)
           + QLatin1Char('\n') + reason
           + QString::fromUtf8(
               "\nOhne sie könnten zwei Programme dieselben Dateien überschreiben. Das Programm wird beendet.");
}

void SingleInstance::startListening()
{
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    listenLocal(*m_server, instanceChannelPath(m_folder));
}

// Becoming ready emits the queued texts in arrival order. The queue is emptied first, so texts
// that arrive during those emits go out directly.
void SingleInstance::setReady(bool ready)
{
    m_ready = ready;
    if (!m_ready)
        return;
    const QList<QByteArray> queued = std::exchange(m_queue, {});
    for (const QByteArray &text : queued)
        Q_EMIT handOff(text);
}

// Drains every pending connection. Reading once right away catches bytes that arrived before the
// signals were connected.
void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Room for the longest block a reader accepts; a sender of more waits until it is dropped.
        socket->setReadBufferSize(MaxHandOffText + 4);
        m_received.emplace(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readFrom(socket);
            finish(socket);
        });
        readFrom(socket);
    }
}

// Finished sockets are no longer in the map, so late readyRead or disconnected signals do nothing
// here.
void SingleInstance::readFrom(QLocalSocket *socket)
{
    const auto it = m_received.find(socket);
    if (it == m_received.end())
        return;
    it->second += socket->readAll();
    if (handOffBlockComplete(it->second))
        finish(socket);
}

// Extracting first makes a second call for the same socket return early, such as disconnected
// after a complete block. deleteLater is used because this runs inside the socket's own signal.
// Even an empty text is delivered.
void SingleInstance::finish(QLocalSocket *socket)
{
    auto node = m_received.extract(socket);
    if (node.empty())
        return;
    QByteArray text;
    decodeHandOffBlock(node.mapped(), &text); // a malformed block reads as the empty text
    socket->abort();
    socket->deleteLater();
    deliver(text);
}

void SingleInstance::deliver(const QByteArray &text)
{
    if (m_ready)
        Q_EMIT handOff(text);
    else
        m_queue.append(text);
}

bool WriteSharedText(const QString &folder, const QByteArray &text, QDeadlineTimer deadline)
{
    return sendLocalMessage(instanceChannelPath(folder), encodeHandOffBlock(text), deadline);
}

// An existing "a.ini" in the current folder, for example, is sent as its absolute path; empty
// text, absolute paths and names of nothing pass unchanged.
QString handOffArgument(const QString &argument)
{
    // The running instance works in another folder: a relative name of an existing file would
    // name another file there, so it travels as an absolute path. Other texts travel unchanged.
    const QFileInfo info(argument);
    if (argument.isEmpty() || info.isAbsolute() || !fileStatus(argument).exists)
        return argument;
    return info.absoluteFilePath();
}

// Returns false only when this start took the lock and should run. It returns true when the start
// should end: there is no folder, the lock has a problem, the hand-off was delivered, or the
// patience ran out. Each round tries the lock first, so if the running instance exits meanwhile,
// this one becomes the first.
bool handOffIfRunning(SingleInstance &instance, const QStringList &arguments)
{
    if (instance.folder().isEmpty())
        return true;
    const QByteArray text = handOffText(handOffArgument(arguments.value(1)));
    const QDeadlineTimer patience(HandOffPatienceMs);
    // The lock may be freed meanwhile (the running instance ends): then this start becomes the first.
    while (!instance.tryBecomeFirst()) {
        if (!instance.lockProblemText().isEmpty())
            return true;
        if (WriteSharedText(instance.folder(), text, patience) || patience.hasExpired())
            return true;
        QThread::msleep(HandOffRetryMs);
    }
    return false;
}

// Probes with a separate lock that is released at once; only LockFailedError counts as running, so
// a permission or other error reports no instance.
bool instanceRunning(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const auto probe = makeLock(folder);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

} // namespace bvt
