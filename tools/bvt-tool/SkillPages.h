#pragma once
// The pages of the demo skill-database site: one page per skill and an index of all skills.
#include <QByteArray>
#include <QString>

#include <vector>

namespace bvt::tool {

struct SkillPage {
    int number = 0;
    QString name, className, type, attribute, chapter, description;
    QString picture; // relative to images/skills/
    // The costs that the skill has, as (label, value), in the order of the catalogue columns.
    std::vector<std::pair<QString, QString>> costs;
};

// The file name of a skill's page on the site.
QString skillPageName(int number);
// UTF-8 HTML texts.
QByteArray skillPageHtml(const SkillPage &page);
QByteArray skillIndexHtml(const std::vector<SkillPage> &pages);

} // namespace bvt::tool
