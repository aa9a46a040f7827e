/*
 * Keeps one earlier generation of the skill list. remember() must take the current file's bytes
 * before the lists are fetched, and keepIfReplaced() compares them with the file afterwards; the
 * seen flag in bvt.ini is tied to the kept file by its modification time.
 */
#include "data/PreviousCatalogue.h"
#include "data/DataFileNames.h"

#include "platform/core/SaveFile.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace bvt {

namespace {

// A file that is missing or cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The modification time of the kept file, as bvt.ini stores it; empty when there is none.
QByteArray previousStamp()
{
    // With no kept file the stamp is empty, which both seen functions treat as nothing to compare
    // or store.
    const QFileInfo info(previousCataloguePath());
    if (!info.isFile())
        return {};
    return QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

QString currentCataloguePath() { return programPath(files::SkillList); }

QString previousCataloguePath() { return programPath(files::PreviousSkillList); }

bool previousCatalogueExists() { return QFileInfo(previousCataloguePath()).isFile(); }

PreviousCatalogue PreviousCatalogue::remember()
{
    PreviousCatalogue previous;
    previous.m_bytes = fileBytes(currentCataloguePath());
    return previous;
}

bool PreviousCatalogue::keepIfReplaced() const
{
    // A first download (no list before, or an empty one) replaces nothing worth showing.
    if (m_bytes.isEmpty() || fileBytes(currentCataloguePath()) == m_bytes)
        return false;
    // Only the result decides the return value; the error text is not used.
    QString error;
    return writeFileAtomically(previousCataloguePath(), m_bytes, &error);
}

bool previousCatalogueSeen()
{
    const QByteArray stamp = previousStamp();
    // An exact match with the stored stamp is needed, so a newer kept file counts as unseen again.
    return !stamp.isEmpty() && openSettings()->ReadString("Katalog", "Gesehen", "") == stamp;
}

void markPreviousCatalogueSeen()
{
    const QByteArray stamp = previousStamp();
    if (stamp.isEmpty())
        return;
    auto settings = openSettings();
    // Written, then UpdateFile is called, as the other writers of bvt.ini here do.
    settings->WriteString("Katalog", "Gesehen", stamp);
    settings->UpdateFile();
}

} // namespace bvt
