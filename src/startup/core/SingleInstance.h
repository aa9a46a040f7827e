#pragma once
// One instance of the program per user session. The first instance holds a lock file named after
// InstanceName in the user's runtime folder and listens on a local socket of the same name; a second
// start sends its first argument there as a hand-off block and ends. The text sits in the socket
// until the first instance reads it, so it cannot vanish when the second start ends.
#include "platform/core/LocalChannel.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace bvt {

// Where the lock and the channel live: the user's private runtime folder, else a private folder in
// the temporary folder or in the per-user folder (GetAppDataPath() + "felsgrund/BVT"). Empty when
// there is none; the program then does not start (it would run unguarded).
QString instanceFolder();

QString instanceLockPath(const QString &folder);
QString instanceChannelPath(const QString &folder);

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // folder: where lock and socket live; tests give a folder of their own.
    explicit SingleInstance(const QString &folder = instanceFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening for hand-offs. A lock whose process has ended is taken over.
    // False while another live process holds it, and without a folder (nothing could keep a second
    // instance out).
    bool tryBecomeFirst();
    bool isFirst() const { return m_first; }
    QString folder() const { return m_folder; }
    // After tryBecomeFirst() failed: whether the lock cannot be made at all (no space left, no
    // right to write, its name taken by something that is no lock file) rather than being held by
    // another instance; then a German message that says so, else empty.
    QString lockProblemText() const;

    // Hand-offs that arrive while the start-up sequence still runs are kept, not dropped: the file may
    // still be opened once the catalogue and the main window exist. setReady(true) delivers the kept
    // ones at once, in the order they came; later ones are delivered as they come.
    void setReady(bool ready);
    bool isReady() const { return m_ready; }
    qsizetype queuedHandOffs() const { return m_queue.size(); }

Q_SIGNALS:
    // One per hand-off, on the thread that owns this object; a malformed block gives the empty text.
    void handOff(const QByteArray &text);

private:
    void startListening();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void finish(QLocalSocket *socket);
    void deliver(const QByteArray &text);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    int m_lockError = 0; // QLockFile::LockError of the last failed attempt
    QLocalServer *m_server = nullptr;
    std::map<QLocalSocket *, QByteArray> m_received;
    QList<QByteArray> m_queue;
    bool m_first = false;
    bool m_ready = false;
};

// Sends one hand-off text to the instance listening in folder. False when none took it before the deadline.
bool WriteSharedText(const QString &folder, const QByteArray &text, QDeadlineTimer deadline);

// The text a second start sends for its first argument.
QString handOffArgument(const QString &argument);

// The program entry's test, after the application object exists and before anything else: either
// makes this process the first instance (instance then holds the lock and listens; returns false), or
// hands the first argument (empty when there is none) to the running instance and returns true, and
// the caller ends at once. An instance that holds the lock but does not answer is given two seconds.
// Without a folder, or when the lock cannot be made (instance.lockProblemText()), nothing is
// handed over and the result is true: the caller ends.
bool handOffIfRunning(SingleInstance &instance, const QStringList &arguments);

// Whether a live process holds the single-instance lock in folder.
bool instanceRunning(const QString &folder = instanceFolder());

} // namespace bvt
