#pragma once
// A fresh, empty program folder and per-user folder for one test, with the process-wide state reset.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace bvt::test {

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path(const QString &relative = {}) const;
    // Writes bytes as they are (folders created).
    void writeRaw(const QString &relative, const QByteArray &bytes) const;
    // Writes a plain INI text in the scrambled data-file form.
    void writeData(const QString &relative, const QByteArray &plainIni) const;
    QByteArray readRaw(const QString &relative) const;
    // The plain INI text of a data file.
    QByteArray readData(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldAppData;
    bool m_hadAppData;
};

// A small complete catalogue, language file, picture map and design for a program folder.
struct DemoFolderOptions {
    bool pictures = true;
};
void writeSmallProgramFolder(const ProgramFolder &folder, const DemoFolderOptions &options = {});

} // namespace bvt::test
