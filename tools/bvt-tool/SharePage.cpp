/*
 * Writes the share page's files through the sink: the page's HTML and script straight from the
 * tool's resources, and a style sheet built from the resource sheet with its markers filled in
 * from the style. It then writes catalogue pieces, each a compact JSON array of skill rows sorted
 * by skill number. An index JSON comes last: where each piece starts, the attributes in order
 * without case-insensitive duplicates, the cost columns with names and icons, and two relative
 * folders. The sink alone decides where the bytes end up; this code only names each file's path
 * below bvt/.
 */
#include "SharePage.h"

#include "browsing/core/DetailPane.h"
#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace bvt::tool {

namespace {

// Reads ":/codepage/<name>" from the Qt resources and throws SystemError if it is absent.
// writeSharePage asks for index.html first, so a tool built without these resources fails before
// any catalogue piece is written.
QByteArray pageAsset(const QString &name)
{
    QFile file(QStringLiteral(":/codepage/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw SystemError(QStringLiteral("the share page's %1 is missing from the tool").arg(name));
    return file.readAll();
}

QString text(const QByteArray &ansi) { return fromAnsi(ansi); }

// Each range becomes a [start, length] pair. The ranges are computed on the undecoded description
// bytes, not on the decoded text stored under "description".
QJsonArray rangesOf(const QByteArray &description)
{
    QJsonArray ranges;
    for (const TextRange &range : HighlightRanges(QByteArrayView(description)))
        ranges.append(QJsonArray{range.start, range.length});
    return ranges;
}

// Short keys keep each piece small. The costs array walks the same inclusive column range as the
// index's cost list, so the two line up by position.
QJsonObject skillJson(const ShareSkill &skill)
{
    const auto &c = skill.cells;
    QJsonArray costs;
    for (int column = kFirstCostColumn; column <= kLastCostColumn; ++column)
        costs.append(text(c[size_t(column)]));
    return QJsonObject{
        {QStringLiteral("n"), text(c[Catalogue::Number])},
        {QStringLiteral("name"), text(c[Catalogue::Name])},
        {QStringLiteral("class"), text(c[Catalogue::Class])},
        {QStringLiteral("type"), text(c[Catalogue::Type])},
        {QStringLiteral("attribute"), text(c[Catalogue::Attribute])},
        {QStringLiteral("chapter"), text(c[Catalogue::Chapter])},
        {QStringLiteral("description"), text(c[Catalogue::Description])},
        {QStringLiteral("ranges"), rangesOf(c[Catalogue::Description])},
        {QStringLiteral("picture"), text(c[Catalogue::Picture])},
        {QStringLiteral("costs"), costs},
    };
}

QByteArray compact(const QJsonDocument &doc) { return doc.toJson(QJsonDocument::Compact); }

// QByteArray::replace changes every occurrence of a marker. QColor::name() gives the "#rrggbb"
// form, so "{{top}}" in the sheet becomes, for example, "#121a2b".
QByteArray styleSheet(const SharePageStyle &style)
{
    QByteArray css = pageAsset(QStringLiteral("code.css"));
    const std::pair<const char *, QColor> colours[] = {
        {"{{top}}", style.gradientTop},       {"{{bottom}}", style.gradientBottom}, {"{{frame}}", style.frame},
        {"{{title}}", style.title},           {"{{button1}}", style.button1},       {"{{button2}}", style.button2},
        {"{{buttontext}}", style.buttonText}, {"{{panel}}", style.panel},           {"{{text}}", style.text}};
    for (const auto &[marker, colour] : colours)
        css.replace(marker, colour.name().toLatin1());
    // The file name comes from the design's style file: only a plain name goes into the sheet.
    QByteArray font = style.fontFile;
    // Only ASCII letters, digits, '.', '-' and '_' pass, and an empty name fails. "Frak.ttf" gives
    // "../design/Frak.ttf", while "../x.ttf" holds '/' and gives "none".
    const bool plain = !font.isEmpty() && std::all_of(font.begin(), font.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.'
               || ch == '-' || ch == '_';
    });
    css.replace("{{font}}", plain ? "../design/" + font : QByteArray("none"));
    QString family = style.fontFamily;
    // Removes everything but letters, digits, space, '-' and '_', so a quote or semicolon cannot
    // end the CSS value. "Open Sans; x" becomes "Open Sans x".
    family.removeIf([](QChar ch) { return !ch.isLetterOrNumber() && ch != u' ' && ch != u'-' && ch != u'_'; });
    css.replace("{{family}}", family.toUtf8());
    return css;
}

} // namespace

void writeSharePage(const std::vector<ShareSkill> &skills, const std::vector<QByteArray> &attributes,
                    const SharePageStyle &style, const SharePageSink &sink)
{
    sink(QStringLiteral("code/index.html"), pageAsset(QStringLiteral("index.html")));
    sink(QStringLiteral("code/code.js"), pageAsset(QStringLiteral("code.js")));
    sink(QStringLiteral("code/code.css"), styleSheet(style));

    // Pieces of consecutive numbers; a number the skill list cannot hold as an integer is no skill
    // a code can name.
    std::vector<const ShareSkill *> byNumber;
    for (const ShareSkill &skill : skills)
        byNumber.push_back(&skill);
    // Pointers avoid copying the rows; they stay valid only while skills is unchanged during the
    // call. stable_sort keeps equal numbers in input order.
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const ShareSkill *a, const ShareSkill *b) { return a->number < b->number; });
    // The piece size is the larger of kSharePieceSkills and ceil(n / kMaxSharePieces), so the
    // piece count never exceeds kMaxSharePieces. For 50,000 skills: ceil = 25, so 100 per piece
    // and 500 pieces. For 1,000,000: 500 per piece and 2,000 pieces.
    const size_t pieceSkills =
        std::max<size_t>(kSharePieceSkills, (byNumber.size() + kMaxSharePieces - 1) / kMaxSharePieces);
    QJsonArray starts;
    // Pieces are named 0.json, 1.json and so on, and starts[piece] is the number of the piece's
    // first skill, ascending because byNumber is sorted. With no skills, no piece is written and
    // "pieces" is empty.
    for (size_t first = 0, piece = 0; first < byNumber.size(); first += pieceSkills, ++piece) {
        QJsonArray rows;
        // The last piece may be short: 250 skills make pieces of 100, 100 and 50.
        for (size_t i = first; i < std::min(byNumber.size(), first + pieceSkills); ++i)
            rows.append(skillJson(*byNumber[i]));
        starts.append(byNumber[first]->number);
        sink(QStringLiteral("code/katalog/%1.json").arg(piece), compact(QJsonDocument(rows)));
    }

    QJsonArray attributeOrder;
    std::vector<QByteArray> seen;
    // Keeps the first spelling of each attribute in order of first appearance; "Stärke" after
    // "stärke" is dropped.
    for (const QByteArray &attribute : attributes) {
        if (std::any_of(seen.begin(), seen.end(), [&](const QByteArray &s) { return equalsIgnoreCase(s, attribute); }))
            continue;
        seen.push_back(attribute);
        attributeOrder.append(text(attribute));
    }
    // Indexed by column - kFirstCostColumn, so the cost column range may span at most these five
    // columns.
    static const char *const costNames[] = {"Unterhalt", "Energie", "Aktivierung", "Wiederaufladung", "Adrenalin"};
    QJsonArray costs;
    for (int column = kFirstCostColumn; column <= kLastCostColumn; ++column)
        costs.append(QJsonObject{
            {QStringLiteral("name"), QString::fromUtf8(costNames[column - kFirstCostColumn])},
            {QStringLiteral("icon"), QStringLiteral("../design/") + QString::fromLatin1(costIconFileName(column))}});
    const QJsonObject index{
        {QStringLiteral("pieces"), starts},
        {QStringLiteral("attributes"), attributeOrder},
        {QStringLiteral("costs"), costs},
        {QStringLiteral("pictures"), QStringLiteral("../../skilldb/images/skills/")},
        {QStringLiteral("pages"), QStringLiteral("../../skilldb/")},
    };
    // The index is written after every piece it names.
    sink(QStringLiteral("code/katalog/index.json"), compact(QJsonDocument(index)));
}

} // namespace bvt::tool
