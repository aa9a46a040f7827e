/*
 * Implements the share-code and from-share-code commands: each parses its words with parseArgs,
 * loads the program folder's data into the run state with useProgramFolder, then converts.
 * share-code turns a character file into a code and prints it; from-share-code takes the code from
 * its argument or standard input and writes a file only if readShareCode accepts it. Exit code 2
 * means bad arguments, 1 a refused file, folder or code.
 */
#include "ShareCodeTool.h"
#include "data/DataFileNames.h"

#include "Character.h"

#include "characters/core/CharacterFile.h"
#include "characters/core/ShareCode.h"
#include "platform/core/Environment.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "startup/core/StartupSequence.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace bvt::tool {

namespace {

struct ShareArgs {
    QStringList positional;
    std::optional<QString> program;
    bool raw = false;
};

// "--raw" may repeat; "--program" takes the next word only once and only if one follows, else it
// fails as an unknown "--" word. With positional 1, "a b" fails on "b" because the count is
// already reached.
std::optional<ShareArgs> parseArgs(const QStringList &args, int positional, const char *form, QTextStream &err)
{
    ShareArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--raw")) {
            parsed.raw = true;
        } else if (a == QLatin1String("--program") && i + 1 < args.size() && !parsed.program) {
            parsed.program = args[++i];
        } else if ((a.startsWith(QLatin1String("--")) && a != QLatin1String("-"))
                   || parsed.positional.size() == positional) {
            err << "error: unexpected argument " << a << "; expected " << form << "\n";
            return std::nullopt;
        } else {
            parsed.positional << a;
        }
    }
    if (parsed.positional.size() != positional) {
        err << "error: expected " << form << "\n";
        return std::nullopt;
    }
    return parsed;
}

// The program folder's catalogue and language file, and the installed version that the editor
// writes into a saved character.
bool useProgramFolder(const ShareArgs &args, QTextStream &err)
{
    // Checked before the run state changes, so a missing folder leaves it untouched.
    if (args.program && !QFileInfo(*args.program).isDir()) {
        err << "error: no such folder: " << *args.program << "\n";
        return false;
    }
    runState().RawMode = args.raw;
    loadProgramFolder(args.program);
    // The installed versions are read only when a folder is named.
    if (args.program && QFileInfo::exists(programPath(files::InstalledVersions)))
        readInstalledVersions(*OpenDataIni(programPath(files::InstalledVersions)), runState());
    return true;
}

// A code from standard input, read to its end (a pipe gives it in pieces), but only up to the
// longest code that can be accepted: one byte more makes the reader refuse it as too large.
QString readCodeFromStdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    // Four bytes per allowed character is the most UTF-8 an acceptable code can take; the extra
    // byte keeps an overlong input overlong.
    const qint64 limit = kMaxShareCodeLength * 4 + 1;
    QByteArray bytes;
    while (bytes.size() < limit) {
        const QByteArray piece = in.read(limit - bytes.size());
        // An empty read means the input has ended or failed; what came before is still used.
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

int shareCode(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = parseArgs(args, 1, "share-code FILE [--program FOLDER] [--raw]", err);
    if (!parsed)
        return 2;
    const QString file = parsed->positional[0];
    // The character file is checked before any program data is loaded.
    if (!checkReadable(file, err) || !useProgramFolder(*parsed, err))
        return 1;
    QString problem;
    // An empty code means failure, with the reason in problem.
    const QString code = makeShareCode(readCharacterFile(file).data, &problem);
    if (code.isEmpty()) {
        err << "error: " << problem << "\n";
        return 1;
    }
    out << code << "\n";
    return 0;
}

int fromShareCode(const QStringList &args, QTextStream &, QTextStream &err)
{
    const auto parsed = parseArgs(args, 2, "from-share-code CODE OUT [--program FOLDER] [--raw]", err);
    if (!parsed)
        return 2;
    if (!useProgramFolder(*parsed, err))
        return 1;
    // parseArgs lets "-" through as a positional word.
    const QString code = parsed->positional[0] == QLatin1String("-") ? readCodeFromStdin() : parsed->positional[0];
    const ShareCodeResult read = readShareCode(code);
    if (!read.character) {
        err << "error: " << read.error << "\n";
        return 1;
    }
    const QString out = parsed->positional[1];
    // Checked only after the code is accepted, so a refused code never touches OUT.
    if (QFileInfo(out).isDir()) {
        err << "error: not a file: " << out << "\n";
        return 1;
    }
    writeCharacterFile(out, *read.character);
    return 0;
}

} // namespace bvt::tool
