/*
 * Computes what a skill detail pane shows, without touching widgets. Description text is scanned
 * for value ranges by finding each "..", then walking left and right from it to find whole
 * numbers. Cost columns map to icon files and hint keys through one table, and a row's non-zero
 * costs are placed left to right from the pane's first x. The skill shown is looked up by name,
 * its picture path is checked, and its number is parsed, and that number feeds the web page
 * address.
 */
#include "browsing/core/DetailPane.h"
#include "data/DataFileNames.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "data/ProgramFiles.h"

#include <algorithm>
#include <array>

namespace bvt {

namespace {

// Byte text goes through unsigned char, so bytes 0x80..0xFF become 128..255 rather than negative
// units; the U+2212 minus sign can therefore match only in QString text.
char16_t unit(char c) { return static_cast<unsigned char>(c); }
char16_t unit(QChar c) { return c.unicode(); }

qsizetype findDots(QByteArrayView text, qsizetype from) { return text.indexOf("..", from); }
qsizetype findDots(QStringView text, qsizetype from) { return text.indexOf(u"..", from); }

bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
// A decimal point or comma joins digits inside one number ("0,5..1,5").
bool isNumberJoint(char16_t c) { return c == '.' || c == ','; }
bool isSign(char16_t c) { return c == '+' || c == '-' || c == 0x2212 /* minus sign */; }

template <typename View>
char16_t at(View text, qsizetype i)
{
    // Positions outside the text read as 0, which is neither digit, joint nor sign, so the
    // scanners stop at both ends without bounds checks of their own.
    return i >= 0 && i < text.size() ? unit(text[i]) : 0;
}

// The first position of the number that ends just before end, not reaching before floor; end when
// no digit stands there.
template <typename View>
qsizetype numberStart(View text, qsizetype end, qsizetype floor)
{
    // Walks left over digits. A point or comma is taken only with a digit on each side: start <
    // end needs a digit already taken on its right, and start - 1 > floor needs a digit on its
    // left inside the floor. In "0,5..1,5" with end 3, the walk takes 5, then the comma, then 0,
    // and returns 0.
    qsizetype start = end;
    while (start > floor) {
        const char16_t c = at(text, start - 1);
        if (isDigit(c) || (isNumberJoint(c) && start - 1 > floor && isDigit(at(text, start - 2)) && start < end))
            --start;
        else
            break;
    }
    if (start == end)
        return end;
    if (start > floor && isSign(at(text, start - 1)))
        --start;
    return start;
}

// The position after the number that begins at begin (an optional sign, digits with inner points
// or commas, an optional percent sign); begin when no digit stands there.
template <typename View>
qsizetype numberEnd(View text, qsizetype begin)
{
    qsizetype end = begin;
    if (isSign(at(text, end)))
        ++end;
    if (!isDigit(at(text, end)))
        return begin;
    while (isDigit(at(text, end)) || (isNumberJoint(at(text, end)) && isDigit(at(text, end + 1))))
        ++end;
    if (at(text, end) == '%')
        ++end;
    return end;
}

template <typename View>
std::vector<TextRange> scanRanges(View text)
{
    std::vector<TextRange> ranges;
    // A range never reaches back into the one before it.
    qsizetype floor = 0;
    // After a range, the next search starts at its end (floor), so in "1..2..3" the 2 cannot serve
    // twice and only "1..2" comes out; otherwise the search resumes one past the last dots.
    for (qsizetype p = findDots(text, 0); p >= 0; p = findDots(text, std::max(p + 1, floor))) {
        const qsizetype start = numberStart(text, p, floor);
        const qsizetype end = numberEnd(text, p + 2);
        // Either side without a digit skips these dots. In "1...5", the dots at 1 have a dot on
        // their right, and those at 2 have a dot on their left, so no range comes out.
        if (start == p || end == p + 2)
            continue;
        ranges.push_back({int(start), int(end - start)});
        floor = end;
    }
    return ranges;
}

struct CostFacts {
    QByteArrayView iconFile;
    QByteArrayView hintKey;
};

// Entries follow the cost columns in order, Upkeep first, because costFacts indexes them by column
// minus kFirstCostColumn.
constexpr std::array<CostFacts, 5> kCosts = {{
    {"skills_info_upkeep.jpg", "SkillUpkeep"},
    {"skills_info_energy.jpg", "SkillEnergy"},
    {"skills_info_activation.jpg", "SkillActivation"},
    {"skills_info_recharge.jpg", "SkillRecharge"},
    {"skills_info_adrenaline.jpg", "SkillAdrenaline"},
}};

const CostFacts &costFacts(int column)
{
    Q_ASSERT(column >= kFirstCostColumn && column <= kLastCostColumn);
    return kCosts[size_t(column - kFirstCostColumn)];
}

// Indexed by the DetailPane value (Bottom, Left, Right); in each pane a label stands 3 pixels
// lower than its icon.
constexpr std::array<PaneLayout, 3> kPanes = {{
    {"ImBottomInfo", "LbBottomInfo", 10, 617, 620},
    {"ImLeftInfo", "LbLeftInfo", 9, 192, 195},
    {"ImRightInfo", "LbRightInfo", 297, 192, 195},
}};

// Pixels between an icon and its label, and between a label and the next icon.
constexpr int kGapAfterIcon = 3;
constexpr int kGapAfterLabel = 5;
constexpr int kLabelWidening = 2;

QString numbered(QByteArrayView prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

} // namespace

std::vector<TextRange> HighlightRanges(QByteArrayView text) { return scanRanges(text); }
std::vector<TextRange> HighlightRanges(QStringView text) { return scanRanges(text); }

QByteArrayView costIconFileName(int column) { return costFacts(column).iconFile; }
QByteArrayView costHintKey(int column) { return costFacts(column).hintKey; }
QString GetCostIconFile(int column) { return GetDesignPath() + QString::fromLatin1(costIconFileName(column)); }
QByteArray GetCostHint(int column) { return GetText(costHintKey(column)); }

const PaneLayout &paneLayout(DetailPane pane) { return kPanes[size_t(pane)]; }

std::vector<CostPlacement> layoutCostIcons(const Catalogue &cat, int row, DetailPane pane,
                                           const CostIconWidth &iconWidth, const CostLabelWidth &labelWidth)
{
    const PaneLayout &layout = paneLayout(pane);
    std::vector<CostPlacement> placed;
    int x = layout.firstX;
    for (int column = kFirstCostColumn; column <= kLastCostColumn; ++column) {
        const QByteArrayView value = cat.cell(column, row);
        // Only the exact text "0" hides a cost; an empty cell still gets an icon and a label.
        if (value == "0")
            continue;
        CostPlacement cost;
        cost.column = column;
        cost.value = value.toByteArray();
        // Names count placed costs, not columns, so they run 1, 2, 3 without gaps when a column is
        // skipped.
        const int n = int(placed.size()) + 1;
        cost.iconName = numbered(layout.iconPrefix, n);
        cost.labelName = numbered(layout.labelPrefix, n);
        cost.iconLeft = x;
        cost.iconTop = layout.iconTop;
        cost.iconWidth = iconWidth(column);
        // Bottom pane, an icon 20 wide, a label measured at 12: the icon goes at 10, the label at
        // 33 with width 14, and the next icon at 52.
        x += cost.iconWidth + kGapAfterIcon;
        cost.labelLeft = x;
        cost.labelTop = layout.labelTop;
        cost.labelWidth = labelWidth(cost.value) + kLabelWidening;
        x += cost.labelWidth + kGapAfterLabel;
        placed.push_back(std::move(cost));
    }
    return placed;
}

SkillDetails skillDetailsFor(QByteArrayView name, const Catalogue &cat)
{
    SkillDetails details;
    // Each early return leaves the later fields at their defaults: no path, no picture, number 0,
    // numberValid true.
    details.row = cat.column(Catalogue::Name).indexOfIgnoreCase(name);
    if (details.row < 0)
        return details;
    // The picture name comes from the downloaded catalogue: one that leaves gfx/skills/ counts as missing.
    const QByteArrayView picture = cat.cell(Catalogue::Picture, details.row);
    if (!isSafeRelativePath(picture))
        return details;
    details.picturePath = programPath(files::SkillPictureFolder) + fromAnsi(picture);
    details.pictureExists = fileExists(details.picturePath);
    if (!details.pictureExists)
        return details;
    int32_t number = 0;
    // A failed parse gives skillNumber 0 rather than whatever was written into number.
    details.numberValid = parseIniInteger(cat.cell(Catalogue::Number, details.row), &number);
    details.skillNumber = details.numberValid ? number : 0;
    return details;
}

QUrl skillPageUrl(int skillNumber)
{
    if (skillNumber <= 0 || IsOffline())
        return {};
    return QUrl(GetSkillDbUrl() + QStringLiteral("bvt-skill") + QString::number(skillNumber) + QStringLiteral(".html"));
}

} // namespace bvt
