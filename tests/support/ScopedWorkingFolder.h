#pragma once
// Changes the working folder for one test and puts the earlier one back when it goes, also when
// the test ends early on a failed assertion.
#include <QDir>
#include <QString>

namespace bvt::test {

class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const QString &folder) : m_previous(QDir::currentPath())
    {
        m_changed = QDir::setCurrent(folder);
    }
    ~ScopedWorkingFolder() { QDir::setCurrent(m_previous); }
    ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
    ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

    bool changed() const { return m_changed; }

private:
    QString m_previous;
    bool m_changed = false;
};

} // namespace bvt::test
