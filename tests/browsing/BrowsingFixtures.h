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
    SkillRow(QByteArray name, QByteArray cls, QByteArray type, QByteArray attribute, QByteArray chapter,
             QByteArray number = "1", QByteArray description = {}, QByteArray picture = "skill.jpg",
             std::array<QByteArray, 5> costs = {"0", "0", "0", "0", "0"})
        : name(std::move(name)), cls(std::move(cls)), type(std::move(type)), attribute(std::move(attribute)),
          chapter(std::move(chapter)), number(std::move(number)), description(std::move(description)),
          picture(std::move(picture)), costs(std::move(costs))
    {
    }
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
    for (const SkillRow &r : rows) {
        const std::array<QByteArray, 9> head{r.name, r.cls, r.type, r.attribute, r.chapter,
                                             r.number, r.description, r.picture, QByteArray()};
        for (int c = 0; c < 9; ++c)
            cat.mutableColumn(c).append(head[size_t(c)]);
        for (int c = 0; c < 5; ++c)
            cat.mutableColumn(9 + c).append(r.costs[size_t(c)]);
    }
}

// AttributeList with AttributeClassList, as (attribute, class) pairs in catalogue order.
inline void addAttributes(Catalogue &cat, std::initializer_list<std::pair<QByteArray, QByteArray>> attributes)
{
    for (const auto &[attribute, cls] : attributes) {
        cat.mutableAttributeList().append(attribute);
        cat.mutableAttributeClassList().append(cls);
    }
}

// A valid language file whose Deutsch section holds the given plain INI lines, and a picture map.
inline void writeLanguage(const ProgramFolder &folder, const QByteArray &deutschLines)
{
    folder.writeData(QStringLiteral("res/languages.txt"), "[Info]\nBVT=1\n[Deutsch]\n" + deutschLines);
    folder.writeData(QStringLiteral("res/backgrounds.txt"), "[Backgrounds]\nHello=1\n");
}

inline const QByteArray kGermanFilterTexts =
    "FilterClass=Klassenfilter\nFilterType=Typfilter\nFilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n";

} // namespace bvt::test
