/*
 * Runs the library command. parseArgs turns the arguments into a LibraryArgs, and library checks
 * that FOLDER and any --program folder exist. library then sets the run state's raw mode and loads
 * the program folder, in that order. It scans FOLDER into a CharacterLibrary against the loaded
 * catalogue and builds a LibrarySearch from the search text. Finally it prints the entries that
 * librarySearch returns, skipping foreign ones.
 */
#include "Library.h"

#include "Character.h"

#include "characters/core/CharacterLibrary.h"
#include "platform/core/FileError.h"
#include "data/Catalogue.h"
#include "data/RunState.h"

#include <QFileInfo>

#include <optional>

namespace bvt::tool {

namespace {

// The parsed command line. program stays nullopt when --program is absent and is passed to
// loadProgramFolder as it is.
struct LibraryArgs {
    QString folder;
    QString search;
    std::optional<QString> program;
    bool raw = false;
};

constexpr const char *kForm = "library FOLDER [--search TEXT] [--program F] [--raw]";

// Returns nullopt after writing one error line. This happens for an unknown option, a second
// folder, a missing option value, a repeated --search or --program, or no folder at all.
std::optional<LibraryArgs> parseArgs(const QStringList &args, QTextStream &err)
{
    LibraryArgs parsed;
    bool haveFolder = false;
    bool haveSearch = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A value option is checked before its value is taken. It fails when it is the last
        // argument or when the same option came before, so "--search a --search b" is an error,
        // not last-wins.
        const bool takesValue = a == QLatin1String("--search") || a == QLatin1String("--program");
        if (takesValue
            && (i + 1 >= args.size() || (a == QLatin1String("--search") ? haveSearch : bool(parsed.program)))) {
            err << "error: expected " << kForm << "\n";
            return std::nullopt;
        }
        if (a == QLatin1String("--raw")) {
            parsed.raw = true;
        } else if (a == QLatin1String("--search")) {
            // ++i consumes the next argument even when it begins with --, so "--search --raw"
            // searches for the text --raw.
            parsed.search = args[++i];
            haveSearch = true;
        } else if (a == QLatin1String("--program")) {
            parsed.program = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || haveFolder) {
            err << "error: unexpected argument " << a << "; expected " << kForm << "\n";
            return std::nullopt;
        } else {
            parsed.folder = a;
            haveFolder = true;
        }
    }
    if (!haveFolder) {
        err << "error: expected " << kForm << "\n";
        return std::nullopt;
    }
    return parsed;
}

} // namespace

int library(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const std::optional<LibraryArgs> parsed = parseArgs(args, err);
    if (!parsed)
        return 2;
    // One loop checks FOLDER and, when given, the --program folder; an absent --program is the
    // empty optional and is skipped.
    for (const std::optional<QString> &folder : {std::optional<QString>(parsed->folder), parsed->program}) {
        if (folder && !QFileInfo(*folder).isDir()) {
            err << "error: no such folder: " << *folder << "\n";
            return 2;
        }
    }
    try {
        runState().RawMode = parsed->raw;
        loadProgramFolder(parsed->program);
    } catch (const std::exception &e) {
        // Line breaks in the error text become spaces, so the error stays on a single line.
        err << "error: " << errorText(e).replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
        return 2;
    }
    CharacterLibrary index;
    index.scan(QFileInfo(parsed->folder).absoluteFilePath(), catalogue());
    const LibrarySearch search(parsed->search, catalogue());
    int printed = 0;
    for (const int i : librarySearch(index, search)) {
        const LibraryEntry &entry = index.entries()[size_t(i)];
        // Foreign entries are neither printed nor counted, so a search whose only matches are
        // foreign exits 1.
        if (entry.foreign)
            continue;
        out << "character=" << entry.relativePath() << "\n";
        ++printed;
    }
    return printed > 0 ? 0 : 1;
}

} // namespace bvt::tool
