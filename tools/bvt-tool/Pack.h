#pragma once
// bvt-tool pack: turns the plain-text sources of a catalogue, language file, picture map and
// designs into the tree a local HTTP server serves as the tool service and the skill-database
// site:
//   OUT/bvt/      tool service base: updates/*.php (scrambled lists and the version answer),
//                 design/, custom/<design>/, programm/ (signed program files), the *.html pages;
//                 with a key also updates/release.txt (+ .sig): the signed release manifest
//   OUT/skilldb/  skill-database base: images/skills/<picture>, bvt-skill<N>.html, index.html
// The pictures are drawn, not stored in the sources.
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

struct PackOptions {
    QString source;       // folder of the plain-text sources (data/demo)
    QString overlay;      // a folder whose lists (skills.txt, ...) stand in for those of source; empty: none
    QString out;          // tree to build: missing, empty or a tree built before (swapped in one step)
    QString programFiles; // folder holding BVT.exe and update.exe; empty: no program files
    QString keyDir;       // folder holding secret.hex; needed with programFiles; signs the release manifest
    QString release;      // release number of the manifest (only grows); empty: the time of packing in seconds
    QString toolsUrl;     // replaces {BVT_TOOLS_URL} in info.txt; empty: the build's address
    QString skillDbUrl;   // replaces {BVT_SKILLDB_URL}; empty: the build's address
};

struct PackResult {
    int skills = 0;
    int designFiles = 0; // Design list, style.ini included
    int fontFiles = 0;
    int customFiles = 0;
};

// The placeholders of info.txt that pack replaces with the service addresses.
inline constexpr char kToolsUrlMarker[] = "{BVT_TOOLS_URL}";
inline constexpr char kSkillDbUrlMarker[] = "{BVT_SKILLDB_URL}";
// Where the font files named by the style files are looked for when the source design has none.
inline constexpr char kSystemFontFolder[] = "/usr/share/fonts/truetype/dejavu";

// Builds the whole tree; throws FileError or SystemError when a source is missing or wrong or a
// file cannot be written. Needs a QGuiApplication (pictures are drawn with QPainter).
PackResult packServiceTree(const PackOptions &options);

int pack(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
