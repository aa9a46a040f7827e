#pragma once
// Probes for texts from outside shown as markup: rich text reads the picture that an <img src=...>
// names, and a tooltip shows what Qt made of its text.
#include "platform/core/FileName.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace bvt::test {

// Tells whether anything opened or read a file since the last call (inotify).
class FileReadWatch {
public:
    explicit FileReadWatch(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, encodeFileName(path).constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~FileReadWatch() { ::close(m_fd); }
    FileReadWatch(const FileReadWatch &) = delete;
    FileReadWatch &operator=(const FileReadWatch &) = delete;

    bool touched()
    {
        processPendingEvents();
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
};

// The tooltip window Qt shows, or null.
inline QLabel *shownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace bvt::test
