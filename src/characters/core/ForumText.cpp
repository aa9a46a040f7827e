/*
 * Renders a character as text for a forum in two forms: characterForumText gives plain lines, and
 * characterForumPost gives the same grouping in BBCode or Markdown, with an optional share code
 * and link. Both look up each skill name in the catalogue, letter case ignored, and file it in a
 * std::map keyed by (attribute place, attribute text). Groups therefore follow the catalogue's
 * attribute order, while skills keep the character's order within a group. Skills with no row are
 * gathered separately and printed last under the not-in-catalogue caption. A cost is shown only
 * when its cell is not the text "0".
 */
#include "characters/core/ForumText.h"

#include "characters/core/ShareLink.h"

#include "browsing/core/DetailPane.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"

#include <map>
#include <vector>

namespace bvt {

namespace {

const QString kNotInCatalogue = QStringLiteral("Nicht im Katalog");

// The name of a cost: its hint text from the language file, or the German word.
QString costName(int column)
{
    static const char *const fallback[] = {"Unterhalt", "Energie", "Aktivierung", "Wiederaufladung", "Adrenalin"};
    // A non-empty language text wins. An empty one falls back to the German word picked by the
    // column's offset from Upkeep, so only the five cost columns may be passed.
    const QByteArray text = GetText(costHintKey(column));
    return text.isEmpty() ? QString::fromUtf8(fallback[column - Catalogue::Upkeep]) : fromAnsi(text);
}

QString skillLine(const Catalogue &cat, int row)
{
    QStringList costs;
    for (int column = Catalogue::Upkeep; column <= Catalogue::Adrenaline; ++column) {
        const QByteArrayView value = cat.cell(column, row);
        // The test is on the cell text, so only a literal "0" is dropped; any other text, an empty
        // one included, is printed.
        if (value != "0")
            costs << costName(column) + QLatin1Char(' ') + fromAnsi(value);
    }
    QString line = QStringLiteral("- ") + fromAnsi(cat.cell(Catalogue::Name, row));
    if (!costs.isEmpty())
        line += QStringLiteral(" (") + costs.join(QStringLiteral(", ")) + QLatin1Char(')');
    return line;
}

// The place of an attribute in the catalogue's order; attributes it does not list come after.
int attributePlace(const Catalogue &cat, QByteArrayView attribute)
{
    // An unlisted attribute gets the list's size as its place, one past the last, so it sorts
    // after every listed one; among such attributes the map orders by their bytes.
    const int place = cat.attributeList().indexOfIgnoreCase(attribute);
    return place >= 0 ? place : cat.attributeList().size();
}

QString escaped(const QString &text, ForumFormat format)
{
    QString out;
    for (const QChar c : text) {
        if (format == ForumFormat::BBCode) {
            // In BBCode, square brackets become the fullwidth brackets U+FF3B and U+FF3D, so text
            // cannot open or close a tag; every other character passes unchanged.
            out += c == QLatin1Char('[') ? QChar(0xFF3B) : c == QLatin1Char(']') ? QChar(0xFF3D) : c;
        } else {
            // In Markdown, each character from this set gets a backslash in front, so "a*b"
            // becomes "a\*b".
            if (QStringLiteral("\\`*_{}[]()<>#+-.!|~").contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out;
}

// This applies the same cost filter as skillLine but returns only the joined costs, so
// characterForumPost can escape them for its format and add its own brackets.
QString costsOf(const Catalogue &cat, int row)
{
    QStringList costs;
    for (int column = Catalogue::Upkeep; column <= Catalogue::Adrenaline; ++column) {
        const QByteArrayView value = cat.cell(column, row);
        if (value != "0")
            costs << costName(column) + QLatin1Char(' ') + fromAnsi(value);
    }
    return costs.join(QStringLiteral(", "));
}

} // namespace

QString characterForumPost(const CharacterData &data, const Catalogue &cat, ForumFormat format,
                           const QString &shareCode)
{
    const bool bb = format == ForumFormat::BBCode;
    const auto bold = [bb](const QString &text) {
        return bb ? QStringLiteral("[b]%1[/b]").arg(text) : QStringLiteral("**%1**").arg(text);
    };
    // Every text taken from the character or the catalogue passes through this conversion and
    // escaping before it enters the post.
    const auto plain = [format](QByteArrayView bytes) { return escaped(fromAnsi(bytes), format); };
    QString text = bold(plain(data.name)) + QString::fromUtf8(" – ") + plain(data.class1) + QStringLiteral(" / ")
                   + plain(data.class2) + QLatin1Char('\n');

    // Because the key holds both place and text, two unlisted attributes that share the same place
    // still form separate groups.
    std::map<std::pair<int, QByteArray>, QStringList> groups;
    QStringList unknown;
    for (const QByteArray &skill : data.skills) {
        const int row = cat.column(Catalogue::Name).indexOfIgnoreCase(skill);
        if (row < 0) {
            unknown << plain(skill);
            continue;
        }
        const QString costs = costsOf(cat, row);
        QString item = plain(cat.cell(Catalogue::Name, row));
        if (!costs.isEmpty())
            item += QStringLiteral(" (") + escaped(costs, format) + QLatin1Char(')');
        const QByteArray attribute = cat.cell(Catalogue::Attribute, row).toByteArray();
        groups[{attributePlace(cat, attribute), attribute}] << item;
    }
    // Appends one captioned group. In BBCode the items sit inside [list] and [/list] with [*]
    // markers; in Markdown each item is a "- " line.
    const auto group = [&](const QString &caption, const QStringList &items) {
        text += QLatin1Char('\n') + bold(caption) + QLatin1Char('\n');
        if (bb)
            text += QStringLiteral("[list]\n");
        for (const QString &item : items)
            text += (bb ? QStringLiteral("[*]") : QStringLiteral("- ")) + item + QLatin1Char('\n');
        if (bb)
            text += QStringLiteral("[/list]\n");
    };
    for (const auto &[key, items] : groups)
        group(plain(key.second), items);
    if (!unknown.isEmpty())
        group(kNotInCatalogue, unknown);
    if (!shareCode.isEmpty()) {
        // The share code and its link go in unescaped, inside [code]/[url] or backticks/angle
        // brackets.
        text += bb ? QStringLiteral("\nCode: [code]%1[/code]\n").arg(shareCode)
                   : QStringLiteral("\nCode: `%1`\n").arg(shareCode);
        // Readers without the program open the character on the service's page.
        const QString link = shareLinkOf(shareCode);
        text += bb ? QStringLiteral("Link: [url]%1[/url]\n").arg(link) : QStringLiteral("Link: <%1>\n").arg(link);
    }
    return text;
}

QString characterForumText(const CharacterData &data) { return characterForumText(data, catalogue()); }

// The plain form does no escaping. skillLine supplies each known skill's "- " prefix, and unknown
// skills get their prefix here.
QString characterForumText(const CharacterData &data, const Catalogue &cat)
{
    QString text = fromAnsi(data.name) + QString::fromUtf8(" – ") + fromAnsi(data.class1) + QStringLiteral(" / ")
                   + fromAnsi(data.class2) + QLatin1Char('\n');

    // (place, attribute) -> lines; the attribute text decides the group, the place its order.
    std::map<std::pair<int, QByteArray>, QStringList> groups;
    QStringList unknown;
    for (const QByteArray &skill : data.skills) {
        const int row = cat.column(Catalogue::Name).indexOfIgnoreCase(skill);
        if (row < 0) {
            unknown << QStringLiteral("- ") + fromAnsi(skill);
            continue;
        }
        const QByteArray attribute = cat.cell(Catalogue::Attribute, row).toByteArray();
        groups[{attributePlace(cat, attribute), attribute}] << skillLine(cat, row);
    }
    for (const auto &[key, lines] : groups)
        text += QLatin1Char('\n') + fromAnsi(key.second) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
                + QLatin1Char('\n');
    if (!unknown.isEmpty())
        text += QLatin1Char('\n') + kNotInCatalogue + QLatin1Char('\n') + unknown.join(QLatin1Char('\n'))
                + QLatin1Char('\n');
    return text;
}

} // namespace bvt
