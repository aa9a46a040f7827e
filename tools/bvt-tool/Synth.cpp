/*
 * Runs the synth command: parses the arguments, creates the target folder and, with --with, copies
 * every file of a source folder except the four catalogue files at its top. It then writes the
 * four catalogue texts that makeCatalogue generates for N skills. Usage errors print to err and
 * return 2, while file errors throw FileError. Because the copy leaves out the four files, the
 * generated catalogue is the one the folder holds at the end.
 */
#include "Synth.h"

#include "SyntheticCatalogue.h"

#include "platform/core/FileError.h"
#include "data/Catalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace bvt::tool {

namespace {

// Must stay in the same order as the contents array in synth, which is matched to it by index.
const char *const kCatalogueFiles[] = {"skills.txt", "classes.txt", "attributes.txt", "chapters.txt"};

// Truncate replaces an older file entirely; a short write throws like a failed open.
void writeSource(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw FileError(path, file.errorString());
}

// Copies every file below from into to, except the catalogue files at the top.
void copySources(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        throw FileError(from, QStringLiteral("no such folder"));
    const QDir root(from);
    // Hidden files and all subfolders are included. Only top-level names are compared, so
    // "sub/skills.txt" is still copied.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (std::any_of(std::begin(kCatalogueFiles), std::end(kCatalogueFiles),
                        [&](const char *name) { return relative == QLatin1String(name); }))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw FileError(target, QStringLiteral("cannot create its folder"));
        // QFile::copy fails when the target exists, so an old copy is removed first.
        QFile::remove(target);
        QFile source(path);
        if (!source.copy(target))
            throw FileError(target, source.errorString());
    }
}

} // namespace

int synth(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList positional;
    QString with;
    // --with takes the next argument and may appear anywhere, as in "synth 500 out --with src".
    // Any other argument starting with "--" is unknown.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--with")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                err << "error: --with needs a source folder\n";
                return 2;
            }
            with = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err << "error: unknown option " << args[i] << "\n";
            return 2;
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2) {
        err << "error: expected synth N OUT [--with SRC]\n";
        return 2;
    }
    bool ok = false;
    const int skills = positional[0].toInt(&ok);
    // toInt fails on text like "abc" and on values beyond int, so both are rejected along with
    // anything outside 1 to kMaxEntries.
    if (!ok || skills < 1 || skills > Catalogue::kMaxEntries) {
        err << "error: N must be a number from 1 to " << Catalogue::kMaxEntries << "\n";
        return 2;
    }
    const QString target = positional[1];
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(target))
        throw FileError(target, QStringLiteral("cannot create the folder"));
    if (!with.isEmpty())
        copySources(with, target);
    const synthetic::CatalogueTexts texts = synthetic::makeCatalogue(skills);
    const QByteArray *contents[] = {&texts.skills, &texts.classes, &texts.attributes, &texts.chapters};
    // The count 4 matches both kCatalogueFiles and contents.
    for (int i = 0; i < 4; ++i)
        writeSource(QDir(target).filePath(QLatin1String(kCatalogueFiles[i])), *contents[i]);
    out << "wrote a catalogue of " << skills << " skills into " << target << "\n";
    return 0;
}

} // namespace bvt::tool
