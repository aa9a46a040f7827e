#pragma once
// Local channels between processes of one user: a folder only this user can enter, and one-shot
// messages over a local socket in it (one connection carries one message).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class QLocalServer;

namespace bvt {

// A folder only this user can enter (owned by the user, closed to everyone else, no link), for lock
// files and local sockets with names of up to 40 bytes: the session's runtime folder, else
// "runtime-<user>" in the temporary folder, else "runtime-<user>" in fallbackParent (both created
// when missing). Empty when none of them is usable.
QString userRuntimeFolder(const QString &fallbackParent = {});

// Connects to the local server at serverPath, writes the bytes and ends the connection once the system
// holds them, so they reach the server even after this process has ended. False when no server takes
// the connection or the write fails before the deadline.
bool sendLocalMessage(const QString &serverPath, const QByteArray &bytes, QDeadlineTimer deadline);

// Listens at serverPath. A socket file left there by a process that ended without closing it is removed,
// so the caller must own the path (for instance by holding the matching lock file).
bool listenLocal(QLocalServer &server, const QString &serverPath);

} // namespace bvt
