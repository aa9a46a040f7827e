#include "characters/core/ForumText.h"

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
    const QByteArray text = GetText(costHintKey(column));
    return text.isEmpty() ? QString::fromUtf8(fallback[column - Catalogue::Upkeep]) : fromAnsi(text);
}

QString skillLine(const Catalogue &cat, int row)
{
    QStringList costs;
    for (int column = Catalogue::Upkeep; column <= Catalogue::Adrenaline; ++column) {
        const QByteArrayView value = cat.cell(column, row);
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
    const int place = cat.attributeList().indexOfIgnoreCase(attribute);
    return place >= 0 ? place : cat.attributeList().size();
}

} // namespace

QString characterForumText(const CharacterData &data) { return characterForumText(data, catalogue()); }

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
