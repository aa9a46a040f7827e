/*
 * Runs the diff command. It parses the arguments and loads both skill lists through loadSkillFile,
 * where a folder argument stands for its res/skills.txt. It then compares the two lists with
 * compareSkillTables and prints the comparison line by line. diffLines walks the changes in runs
 * of equal skill number and turns each change into keyed lines through addLines. It then orders
 * the lines of one run by column, keeping lines with equal keys in the order they were made. Every
 * skill number and error text passes through printableText before it reaches a stream.
 */
#include "Diff.h"

#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "data/CatalogueChanges.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace bvt::tool {

namespace {

// Usage text quoted in each argument error that diff reports.
constexpr const char *kForm = "diff OLD NEW [--raw]";

// A program folder stands for its skill list.
QString skillFileOf(const QString &argument)
{
    // A path that is not an existing folder, a missing one included, is passed on unchanged, so
    // the load reports the problem with that path.
    return QFileInfo(argument).isDir() ? argument + QStringLiteral("/res/skills.txt") : argument;
}

// Appends the lines for one change, each keyed by the column that orders it. Added and removed
// lines get key -1, so they sort before changed-column lines with column 0 or more.
void addLines(const SkillChange &change, std::vector<std::pair<int, QString>> &lines)
{
    // The skill number is raw bytes from the list. It is decoded and escaped so that it cannot put
    // control characters or a line break into the output.
    const QString number = printableText(fromAnsi(change.number));
    switch (change.kind) {
    case SkillChange::Kind::Removed:
        lines.emplace_back(-1, QStringLiteral("removed=") + number);
        break;
    case SkillChange::Kind::Added:
        lines.emplace_back(-1, QStringLiteral("added=") + number);
        break;
    case SkillChange::Kind::Changed:
        // Makes one line per column that changedColumns reports, so a Changed entry with no listed
        // column prints nothing.
        for (int column : changedColumns(change))
            lines.emplace_back(column, QStringLiteral("changed=%1 %2").arg(number).arg(column));
        break;
    }
}

} // namespace

// Builds the escaped copy one UTF-16 unit at a time. For example, ESC (0x1B) becomes \x1b and a
// backslash becomes \\. é (0xE9) passes unchanged, since only 0x00–0x1F, 0x7F and 0x80–0x9F are
// escaped.
QString printableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // C0 and C1 control characters and DEL: a terminal would act on them.
        const char16_t u = c.unicode();
        // Escaping the backslash as well means an input that already holds the four characters
        // \x1b prints as \\x1b, so it can't be read as an escape.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == u'\\')
            out += u == u'\\' ? QStringLiteral("\\\\") : QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QStringList diffLines(const CatalogueComparison &comparison)
{
    QStringList out;
    const std::vector<SkillChange> &changes = comparison.changes;
    // The changes come sorted by number; within one number the lines go by column.
    for (size_t first = 0; first < changes.size();) {
        size_t end = first;
        std::vector<std::pair<int, QString>> lines;
        // Groups only adjacent equal numbers. If a number appeared again later, its lines would
        // form a second group printed separately.
        while (end < changes.size() && changes[end].number == changes[first].number)
            addLines(changes[end++], lines);
        // stable_sort keeps equal keys in the order addLines made them. Example: for number 12, a
        // Changed entry with columns 3 and 1 followed by a Removed entry gives keys 3, 1, -1.
        // These sort to "removed=12", "changed=12 1", "changed=12 3".
        std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &line : lines)
            out << std::move(line.second);
        first = end;
    }
    return out;
}

// Returns 2 for a usage, load or exception error. Otherwise it returns 1 when the comparison holds
// changes and 0 when it is empty.
int diff(const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool raw = false;
    QStringList files;
    for (const QString &a : args) {
        if (a == QLatin1String("--raw")) {
            raw = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "error: unknown option " << a << "; expected " << kForm << "\n";
            return 2;
        } else {
            files << a;
        }
    }
    // Too many and too few file names both fail here; --raw may stand anywhere among them.
    if (files.size() != 2) {
        err << "error: expected " << kForm << "\n";
        return 2;
    }
    try {
        Catalogue before;
        Catalogue after;
        QString problem;
        // The || short-circuits, so when OLD fails NEW is not read, and problem holds only the
        // first failure.
        if (!loadSkillFile(skillFileOf(files[0]), raw, before, &problem)
            || !loadSkillFile(skillFileOf(files[1]), raw, after, &problem)) {
            err << "error: cannot read " << printableText(problem) << "\n";
            return 2;
        }
        const CatalogueComparison comparison = compareSkillTables(before, after);
        for (const QString &line : diffLines(comparison))
            out << line << "\n";
        return comparison.empty() ? 0 : 1;
    } catch (const std::exception &e) {
        err << "error: " << printableText(errorText(e)) << "\n";
        return 2;
    }
}

} // namespace bvt::tool
