/*
 * Implements the search command. It checks the folder and its catalogue file, points the
 * application at that folder and loads the catalogue. It then prints the name of every row that
 * passes the shared skill filter with only the search text set. The --raw flag is stripped from
 * the arguments first and stored in the run state before loading.
 */
#include "Search.h"
#include "data/DataFileNames.h"

#include "Commands.h"

#include "browsing/core/SkillFilters.h"
#include "platform/core/Environment.h"
#include "platform/core/TextCodec.h"
#include "data/Catalogue.h"
#include "data/RunState.h"

#include <QDir>
#include <QFileInfo>

namespace bvt::tool {

namespace {

constexpr const char *kForm = "search FOLDER TEXT [--raw]";

} // namespace

int search(const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool raw = false;
    // withoutRawFlag removes --raw and reports it through raw. What remains must be exactly FOLDER
    // and TEXT; otherwise the exit code is 2 (usage), while a missing folder or catalogue gives 1.
    const QStringList rest = withoutRawFlag(args, &raw);
    if (rest.size() != 2) {
        err << "error: expected " << kForm << "\n";
        return 2;
    }
    const QString folder = rest[0];
    if (!QFileInfo(folder).isDir()) {
        err << "error: no such folder: " << folder << "\n";
        return 1;
    }
    // Loading a folder without a catalogue would create its files empty.
    if (!QFileInfo::exists(QDir(folder).filePath(QString(files::SkillList)))) {
        err << "error: no catalogue in " << folder << " (res/skills.txt is missing)\n";
        return 1;
    }
    // The override has to come before LoadCatalogue, so that the catalogue is read from this
    // folder rather than the tool's own.
    setApplicationFolderOverride(folder);
    runState().RawMode = raw;
    Catalogue &cat = catalogue();
    cat.LoadCatalogue();

    // The boxes stand at their no-filter texts: only the text narrows the catalogue.
    FilterTexts boxes = noFilterTexts();
    boxes.search = rest[1];
    const std::optional<std::vector<int>> rows = passingRows(cat, boxes);
    for (const int row : *rows)
        out << "skill=" << fromAnsi(cat.cell(Catalogue::Name, row)) << "\n";
    return 0;
}

} // namespace bvt::tool
