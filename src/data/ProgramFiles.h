#pragma once
// Plain questions about the files of the program folder.
#include <QString>

namespace bvt {

// The number of catalogue rows whose picture (column 7) is missing in gfx/skills/.
int countMissingSkillPictures();
// Deletes every file in tmp/; what cannot be deleted stays.
void deleteTempFiles();
// True when a file (not a folder) is at the path.
bool fileExists(const QString &path);

} // namespace bvt
