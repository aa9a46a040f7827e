/*
 * Answers questions about the program folder's files: whether a plain file is at a path, how many
 * catalogue pictures are absent, and clearing the temporary folder.
 */
#include "data/ProgramFiles.h"
#include "data/DataFileNames.h"

#include "data/Catalogue.h"
#include "data/Folders.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFileInfo>

namespace bvt {

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

int countMissingSkillPictures()
{
    const Catalogue &cat = catalogue();
    const QString folder = programPath(files::SkillPictureFolder);
    // Each catalogue row counts once; a row with an empty picture name leads to the folder itself,
    // which is not a file and so counts as missing.
    int missing = 0;
    for (int r = 0; r < cat.rowCount(); ++r)
        if (!fileExists(folder + fromAnsi(cat.cell(Catalogue::Picture, r))))
            ++missing;
    return missing;
}

void deleteTempFiles()
{
    QDir tmp(programPath(files::TempFolder));
    // Hidden and system entries are listed too, so they are removed as well.
    const auto entries = tmp.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        tmp.remove(entry); // folders and files in use stay
}

} // namespace bvt
