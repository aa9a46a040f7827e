/*
 * Builds the demo skill database site as UTF-8 HTML: one page per skill and an index table whose
 * links use skillPageName, so they match the page files. Both kinds of page start with head(),
 * which embeds one shared style sheet. Every text field is HTML-escaped; picture paths are
 * percent-encoded segment by segment, and value ranges in descriptions are wrapped in a "range"
 * element.
 */
#include "SkillPages.h"

#include <QRegularExpression>
#include <QUrl>

namespace bvt::tool {

namespace {

// Embedded in every page's head, so the site needs no separate style file. The .range class is the
// one highlightedDescription sets.
const char kStyle[] =
    "body { font-family: \"DejaVu Sans\", sans-serif; background: #121a2b; color: #f0f0f0; margin: 2em; }\n"
    "h1 { color: #f2d58c; }\n"
    "a { color: #9cc3ff; }\n"
    "table { border-collapse: collapse; }\n"
    "th, td { text-align: left; padding: 0.2em 0.8em; border-bottom: 1px solid #34496e; }\n"
    ".range { color: #00dd00; }\n"
    ".box { background: #26324a; border: 1px solid #c9a45c; padding: 1em 1.5em; max-width: 40em; }\n";

// The multi-argument arg() fills %1 and %2 in one pass, so a '%' in a title is not substituted
// again.
QString head(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>\n%2</style>\n</head>\n<body>\n")
        .arg(title.toHtmlEscaped(), QString::fromLatin1(kStyle));
}

// Each segment is percent-encoded while the slashes stay, so spaces, '#' or '?' cannot cut the URL
// short. "Krieger/Schlag 1.jpg" gives "images/skills/Krieger/Schlag%201.jpg".
QString pictureUrl(const QString &picture)
{
    QStringList parts;
    for (const QString &segment : picture.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return QStringLiteral("images/skills/") + parts.join(QLatin1Char('/'));
}

// The description with its value ranges ("5..17", "+5..10") set off, as the program shows them.
QString highlightedDescription(const QString &text)
{
    // Escaping comes first so that the inserted tags are not escaped themselves. Digits, '+' and
    // '.' pass escaping unchanged, so every range still matches: "Schaden 5..17" gives "Schaden
    // <strong class="range">5..17</strong>".
    static const QRegularExpression range(QStringLiteral("\\+?\\d+\\.\\.\\d+"));
    QString escaped = text.toHtmlEscaped();
    escaped.replace(range, QStringLiteral("<strong class=\"range\">\\0</strong>"));
    return escaped;
}

} // namespace

// Number 42 gives "bvt-skill42.html".
QString skillPageName(int number) { return QStringLiteral("bvt-skill%1.html").arg(number); }

QByteArray skillPageHtml(const SkillPage &page)
{
    QString html = head(page.name + QStringLiteral(" – Brevant-Fertigkeitendatenbank"));
    html += QStringLiteral("<h1>%1</h1>\n<div class=\"box\">\n").arg(page.name.toHtmlEscaped());
    // Without a picture the page shows no image; otherwise it is drawn at a fixed 65 by 65.
    if (!page.picture.isEmpty())
        html += QStringLiteral("<p><img src=\"%1\" width=\"65\" height=\"65\" alt=\"%2\"></p>\n")
                    .arg(pictureUrl(page.picture), page.name.toHtmlEscaped());
    html += QStringLiteral("<table>\n");
    // The number is digits only and needs no escaping; the other values are escaped in the loop.
    const std::pair<const char *, QString> rows[] = {{"Nummer", QString::number(page.number)},
                                                     {"Klasse", page.className},
                                                     {"Attribut", page.attribute},
                                                     {"Typ", page.type},
                                                     {"Kapitel", page.chapter}};
    for (const auto &[label, value] : rows)
        html +=
            QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(QString::fromUtf8(label), value.toHtmlEscaped());
    // Not escaped here, because highlightedDescription has already escaped it; escaping twice
    // would show "&amp;".
    html += QStringLiteral("</table>\n<p>%1</p>\n").arg(highlightedDescription(page.description));
    // The Kosten section appears only for a skill with at least one cost.
    if (!page.costs.empty()) {
        html += QStringLiteral("<h2>Kosten</h2>\n<ul>\n");
        for (const auto &[label, value] : page.costs)
            html += QStringLiteral("<li>%1: %2</li>\n").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("</div>\n<p><a href=\"index.html\">Alle Fertigkeiten</a></p>\n</body>\n</html>\n");
    return html.toUtf8();
}

// Rows follow the order of pages as given, without sorting, and the count is pages.size().
QByteArray skillIndexHtml(const std::vector<SkillPage> &pages)
{
    QString html = head(QStringLiteral("Brevant-Fertigkeitendatenbank"));
    html += QStringLiteral(
                "<h1>Brevant-Fertigkeitendatenbank</h1>\n<p>%1 Fertigkeiten</p>\n<table>\n"
                "<tr><th>Nummer</th><th>Name</th><th>Klasse</th><th>Attribut</th><th>Typ</th><th>Kapitel</th></tr>\n")
                .arg(pages.size());
    for (const SkillPage &page : pages)
        html += QStringLiteral(
                    "<tr><td>%1</td><td><a href=\"%2\">%3</a></td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>\n")
                    .arg(QString::number(page.number), skillPageName(page.number), page.name.toHtmlEscaped(),
                         page.className.toHtmlEscaped(), page.attribute.toHtmlEscaped(), page.type.toHtmlEscaped(),
                         page.chapter.toHtmlEscaped());
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace bvt::tool
