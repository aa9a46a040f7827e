/*
 * Dispatches bvt-tool commands: a table maps each command name to its function and usage text, and
 * run picks the entry named by the first argument and passes it the rest. Any exception thrown by
 * a command becomes one error line and exit code 1. The file also holds the scramble, unscramble
 * and check commands, together with small helpers shared by them: exact argument counts, --raw
 * removal, and whole-file reads and writes that report failures as "error:" lines.
 */
#include "Commands.h"
#include "Diff.h"
#include "Pack.h"
#include "Synth.h"
#include "Unpack.h"
#include "ProgramIcon.h"

#include "Character.h"
#include "Keys.h"
#include "Library.h"
#include "Search.h"
#include "ShareCodeTool.h"
#include "Server.h"

#include "platform/core/Environment.h"
#include "platform/core/FileError.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "data/ProgramFiles.h"
#include "startup/core/StartupChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

namespace bvt::tool {

namespace {

using Command = std::function<int(const QStringList &, QTextStream &, QTextStream &)>;

struct Entry {
    Command command;
    const char *usage;
};

// The table is a function-local static, built on first use. Because std::map is ordered by key,
// usage() lists the commands alphabetically. Some usage texts span two lines and carry the
// indentation of their second line.
const std::map<QString, Entry> &commands()
{
    static const std::map<QString, Entry> table = {
        {QStringLiteral("scramble"), {scramble, "scramble IN OUT      plain INI file -> data-file form"}},
        {QStringLiteral("unscramble"), {unscramble, "unscramble IN OUT    data file -> plain INI file"}},
        {QStringLiteral("check"), {check, "check FOLDER         load a program folder as the program does"}},
        {QStringLiteral("diff"),
         {diff, "diff OLD NEW [--raw]  skill changes between two program folders or skills files\n"
                "                       (added=N, removed=N, changed=N COLUMN; exit 0 none, 1 some, 2 error)"}},
        {QStringLiteral("pack"),
         {pack,
          "pack SRC OUT [--program-files DIR --key KEYDIR] [--tools-url URL] [--skilldb-url URL] [--overlay DIR]\n"
          "                       build the service tree (OUT/bvt/, OUT/skilldb/) from plain sources"}},
        {QStringLiteral("unpack"),
         {unpack, "unpack TREE FOLDER   lay out a program folder from a packed tree, as a finished update leaves it"}},
        {QStringLiteral("icon"),
         {icon, "icon FOLDER [NAME]   draw the program icon as FOLDER/<N>x<N>/apps/NAME.png (hicolor sizes)"}},
        {QStringLiteral("synth"),
         {synth, "synth N OUT [--with SRC]  write a synthetic catalogue of N skills as plain sources"}},
        {QStringLiteral("character"),
         {character, "character FILE [--program FOLDER] [--raw]  print a character file as the editor loads it"}},
        {QStringLiteral("search"),
         {search, "search FOLDER TEXT [--raw]  the skills whose name or description contains TEXT"}},
        {QStringLiteral("library"),
         {library, "library FOLDER [--search TEXT] [--program F] [--raw]  the characters below FOLDER that the "
                   "library's search finds\n"
                   "                       (character=PATH sorted by path; exit 0 some, 1 none, 2 error)"}},
        {QStringLiteral("share-code"),
         {shareCode, "share-code FILE [--program FOLDER] [--raw]  print the share code of a character file"}},
        {QStringLiteral("from-share-code"),
         {fromShareCode, "from-share-code CODE OUT [--program FOLDER] [--raw]  write the character of a share code "
                         "(CODE - reads stdin)"}},
        {QStringLiteral("serve"), {serve, "serve TREE [--port N] [--bind ADDRESS]  serve a service tree over HTTP"}},
        {QStringLiteral("keygen"),
         {keygen, "keygen FOLDER        make a signing key pair (keep it outside the repository)"}},
        {QStringLiteral("sign"), {sign, "sign FILE --key FOLDER  write FILE.sig, the signature of FILE"}},
    };
    return table;
}

void usage(QTextStream &err)
{
    err << "usage: bvt-tool COMMAND ...\n";
    for (const auto &[name, entry] : commands())
        err << "  " << entry.usage << "\n";
}

// Folders and other non-files are refused before opening. The message tells a missing path ("no
// such file") apart from an existing one that cannot be opened.
bool readFile(const QString &path, QByteArray *bytes, QTextStream &err)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        err << "error: cannot read " << path << ": "
            << (QFileInfo::exists(path) ? file.errorString() : QStringLiteral("no such file")) << "\n";
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QTextStream &err)
{
    QFile file(path);
    // A short write counts as a failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        err << "error: cannot write " << path << ": " << file.errorString() << "\n";
        return false;
    }
    return true;
}

// The count must match exactly, so surplus arguments are refused as well.
bool expectArgs(const QStringList &args, int count, const char *form, QTextStream &err)
{
    if (args.size() == count)
        return true;
    err << "error: expected " << form << "\n";
    return false;
}

} // namespace

// Returns 2 for an empty argument list or an unknown command, after printing the usage. Otherwise
// it returns whatever the command returns.
int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    const auto it = commands().find(args.first());
    if (it == commands().end()) {
        err << "error: unknown command " << args.first() << "\n";
        usage(err);
        return 2;
    }
    try {
        return it->second.command(args.mid(1), out, err);
    } catch (const std::exception &e) {
        // Newlines in the exception text become spaces, so the failure stays one "error: ..." line
        // that callers can strip and compare.
        err << "error: " << errorText(e).replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
        return 1;
    }
}

// Every --raw is removed wherever it appears, and repeats are harmless; all other arguments keep
// their order.
QStringList withoutRawFlag(const QStringList &args, bool *raw)
{
    QStringList rest;
    *raw = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--raw"))
            *raw = true;
        else
            rest << a;
    }
    return rest;
}

int scramble(const QStringList &args, QTextStream &, QTextStream &err)
{
    if (!expectArgs(args, 2, "scramble IN OUT", err))
        return 2;
    QByteArray bytes;
    if (!readFile(args[0], &bytes, err))
        return 1;
    IniModel model;
    model.loadPlainText(bytes);
    // Exit codes are 2 for a wrong argument count and 1 for a read or write failure.
    return writeFile(args[1], scrambledBytes(model), err) ? 0 : 1;
}

int unscramble(const QStringList &args, QTextStream &, QTextStream &err)
{
    if (!expectArgs(args, 2, "unscramble IN OUT", err))
        return 2;
    QByteArray bytes;
    if (!readFile(args[0], &bytes, err))
        return 1;
    IniModel model;
    loadScrambledBytes(model, bytes);
    // The plain INI text is written with CRLF line ends.
    return writeFile(args[1], model.writeOut("\r\n"), err) ? 0 : 1;
}

int check(const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool raw = false;
    const QStringList rest = withoutRawFlag(args, &raw);
    if (!expectArgs(rest, 1, "check FOLDER [--raw]", err))
        return 2;
    if (!QFileInfo(rest[0]).isDir()) {
        err << "error: no such folder: " << rest[0] << "\n";
        return 1;
    }
    // The folder override and raw mode are set before the design check and the catalogue load, so
    // both read FOLDER.
    setApplicationFolderOverride(rest[0]);
    runState().RawMode = raw;
    const bool designOk = designAndLanguageCheck();
    // The catalogue files of an incomplete folder read as defaults, as in the program.
    Catalogue &cat = catalogue();
    cat.LoadCatalogue();
    const int missing = countMissingSkillPictures();
    out << "skills=" << cat.rowCount() << "\n"
        << "classes=" << cat.classList().size() << "\n"
        << "attributes=" << cat.attributeList().size() << "\n"
        << "chapters=" << cat.chapterList().size() << "\n"
        << "lists_loaded=" << (cat.ListsLoaded() ? "true" : "false") << "\n"
        << "missing_pictures=" << missing << "\n"
        << "design_ok=" << (designOk ? "true" : "false") << "\n"
        << "language_valid=" << (languageAndSkinValid() ? "true" : "false") << "\n";
    // Success requires only loaded lists and no missing pictures; design_ok and language_valid are
    // printed but do not affect the exit code.
    return cat.ListsLoaded() && missing == 0 ? 0 : 1;
}

} // namespace bvt::tool
