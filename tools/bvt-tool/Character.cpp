/*
 * Implements the character command: it parses the arguments, checks that the file and any program
 * folder exist, sets raw mode, loads or clears the folder's catalogue and language, reads the
 * character file and prints it as key=value lines. The command runs these steps in that order and
 * stops at the first one that fails. checkReadable and loadProgramFolder are also exported for
 * other commands to reuse.
 */
#include "Character.h"

#include "characters/core/CharacterFile.h"
#include "platform/core/Environment.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/RunState.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace bvt::tool {

namespace {

struct CharacterArgs {
    QString file;
    std::optional<QString> program;
    bool raw = false;
};

constexpr const char *kForm = "character FILE [--program FOLDER] [--raw]";

// Takes exactly one positional FILE, at most one --program with a value, and any number of --raw
// flags, in any order. A second positional argument or any other -- option is an error. For
// example, "a.fcd --program" fails because the folder is missing.
std::optional<CharacterArgs> parseArgs(const QStringList &args, QTextStream &err)
{
    CharacterArgs parsed;
    bool haveFile = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--raw")) {
            parsed.raw = true;
        } else if (a == QLatin1String("--program")) {
            if (i + 1 >= args.size() || parsed.program) {
                err << "error: expected " << kForm << "\n";
                return std::nullopt;
            }
            // The value is consumed whole, so a folder name that starts with -- is still taken as
            // the folder.
            parsed.program = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || haveFile) {
            err << "error: unexpected argument " << a << "; expected " << kForm << "\n";
            return std::nullopt;
        } else {
            parsed.file = a;
            haveFile = true;
        }
    }
    if (!haveFile) {
        err << "error: expected " << kForm << "\n";
        return std::nullopt;
    }
    return parsed;
}

// Filter keys are numbered by position from 0. Skills come out in the order data.skills holds
// them, and every value passes through fromAnsi.
void printCharacter(const CharacterData &data, QTextStream &out)
{
    const auto line = [&out](const QString &key, const QByteArray &value) {
        out << key << '=' << fromAnsi(value) << '\n';
    };
    line(QStringLiteral("name"), data.name);
    line(QStringLiteral("class1"), data.class1);
    line(QStringLiteral("class2"), data.class2);
    for (size_t i = 0; i < data.filters.size(); ++i)
        line(QStringLiteral("filter%1").arg(i), data.filters[i]);
    for (const QByteArray &skill : data.skills)
        line(QStringLiteral("skill"), skill);
}

} // namespace

// Reading a missing character file would create it, so the file must be there and readable first.
bool checkReadable(const QString &path, QTextStream &err)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        err << "error: no such file: " << path << "\n";
        return false;
    }
    if (!info.isFile()) {
        err << "error: not a file: " << path << "\n";
        return false;
    }
    // Opening the file proves that it can be read; the QFile closes again when the function
    // returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "error: cannot read " << path << ": " << file.errorString() << "\n";
        return false;
    }
    return true;
}

// Without a folder the catalogue and language are reset, so state left by an earlier call in the
// same process does not carry over. With a folder, the override is set before both loads.
void loadProgramFolder(const std::optional<QString> &folder)
{
    if (!folder) {
        catalogue().clear();
        resetLanguageAndSkin();
        return;
    }
    setApplicationFolderOverride(*folder);
    catalogue().LoadCatalogue();
    LoadLanguageAndSkin();
}

// Exit codes are 2 for bad arguments or a file that holds no character, 1 for a missing file or
// folder, and 0 once the character is printed.
int character(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const std::optional<CharacterArgs> parsed = parseArgs(args, err);
    if (!parsed)
        return 2;
    if (!checkReadable(parsed->file, err))
        return 1;
    if (parsed->program && !QFileInfo(*parsed->program).isDir()) {
        err << "error: no such folder: " << *parsed->program << "\n";
        return 1;
    }
    // Raw mode is set before anything is loaded or read, so it applies to both.
    runState().RawMode = parsed->raw;
    loadProgramFolder(parsed->program);
    const CharacterReadResult read = readCharacterFile(parsed->file);
    if (read.refused()) {
        err << "error: " << parsed->file << " holds no character (none of the sections Char, Sort, Info, List)\n";
        return 2;
    }
    printCharacter(read.data, out);
    return 0;
}

} // namespace bvt::tool
