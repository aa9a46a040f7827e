/*
 * Builds small catalogues and language files for the browsing tests: SkillRow holds one row's
 * texts, addRows and addAttributes append them column by column to a Catalogue, and writeLanguage
 * writes the language and background files into a ProgramFolder.
 */
#pragma once
// Small in-memory catalogues and language files for the browsing tests.
#include "data/Catalogue.h"
#include "support/ProgramFolder.h"

#include <QByteArray>

#include <array>
#include <initializer_list>
#include <utility>

namespace bvt::test {

struct SkillRow {
    // Defaults: number "1", an empty description, picture "skill.jpg" and all five costs "0", the
    // text the cost layout hides.
    SkillRow(QByteArray rowName, QByteArray rowClass, QByteArray rowType, QByteArray rowAttribute,
             QByteArray rowChapter, QByteArray rowNumber = "1", QByteArray rowDescription = {},
             QByteArray rowPicture = "skill.jpg", std::array<QByteArray, 5> rowCosts = {"0", "0", "0", "0", "0"})
        : name(std::move(rowName)), cls(std::move(rowClass)), type(std::move(rowType)),
          attribute(std::move(rowAttribute)), chapter(std::move(rowChapter)), number(std::move(rowNumber)),
          description(std::move(rowDescription)), picture(std::move(rowPicture)), costs(std::move(rowCosts))
    {}
    QByteArray name;
    QByteArray cls;
    QByteArray type;
    QByteArray attribute;
    QByteArray chapter;
    QByteArray number;
    QByteArray description;
    QByteArray picture;
    std::array<QByteArray, 5> costs;
};

inline void addRows(Catalogue &cat, std::initializer_list<SkillRow> rows)
{
    // Each row appends exactly one value to each of columns 0 to 13, so all columns keep the same
    // length.
    for (const SkillRow &r : rows) {
        // Columns 0 to 7 get name, class, type, attribute, chapter, number, description and
        // picture; column 8 always gets an empty value.
        const std::array<QByteArray, 9> head{r.name,   r.cls,         r.type,    r.attribute, r.chapter,
                                             r.number, r.description, r.picture, QByteArray()};
        for (int c = 0; c < 9; ++c)
            cat.mutableColumn(c).append(head[size_t(c)]);
        // The costs fill columns 9 to 13 in their array order.
        for (int c = 0; c < 5; ++c)
            cat.mutableColumn(9 + c).append(r.costs[size_t(c)]);
    }
}

// AttributeList with AttributeClassList, as (attribute, class) pairs in catalogue order.
inline void addAttributes(Catalogue &cat, std::initializer_list<std::pair<QByteArray, QByteArray>> attributes)
{
    // Both lists grow together, so an attribute and its class share an index.
    for (const auto &[attribute, cls] : attributes) {
        cat.mutableAttributeList().append(attribute);
        cat.mutableAttributeClassList().append(cls);
    }
}

// A valid language file whose Deutsch section holds the given plain INI lines, and a picture map.
inline void writeLanguage(const ProgramFolder &folder, const QByteArray &deutschLines)
{
    // The [Info] section with BVT=1 is written before the given Deutsch lines.
    folder.writeData(QStringLiteral("res/languages.txt"), "[Info]\nBVT=1\n[Deutsch]\n" + deutschLines);
    folder.writeData(QStringLiteral("res/backgrounds.txt"), "[Backgrounds]\nHello=1\n");
}

inline const QByteArray kGermanFilterTexts =
    "FilterClass=Klassenfilter\nFilterType=Typfilter\nFilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n";

} // namespace bvt::test
