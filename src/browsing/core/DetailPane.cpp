#include "browsing/core/DetailPane.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "startup/core/Folders.h"
#include "startup/core/IniFile.h"
#include "startup/core/RunState.h"
#include "startup/core/StartupChecks.h"

#include <algorithm>
#include <array>

namespace bvt {

namespace {

char16_t unit(char c) { return static_cast<unsigned char>(c); }
char16_t unit(QChar c) { return c.unicode(); }

qsizetype findDots(QByteArrayView text, qsizetype from) { return text.indexOf("..", from); }
qsizetype findDots(QStringView text, qsizetype from) { return text.indexOf(u"..", from); }

bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

template <typename View>
std::vector<TextRange> scanRanges(View text)
{
    const qsizetype length = text.size();
    std::vector<TextRange> ranges;
    // The selection carries over from one ".." to the next.
    qsizetype start = 0;
    qsizetype count = 0;
    for (qsizetype p = findDots(text, 0); p > 0; p = findDots(text, p + 1)) {
        bool startSet = false;
        for (qsizetype j = p - 4; j <= p + 5; ++j) {
            const bool inText = j - 1 >= 0 && j - 1 < length;
            const char16_t c = inText ? unit(text[j - 1]) : 0;
            if (!startSet && (j == 0 || (j > 0 && inText && c == ' '))) {
                start = j;
                count = 0;
                startSet = true;
            }
            if (!inText)
                continue;
            if (c == '.') {
                ++count;
            } else if (c == '+') {
                ++start;
                count = 1;
            } else if (isDigit(c)) {
                ++count;
            }
        }
        const qsizetype from = std::min(start, length);
        const qsizetype len = std::min(count, length - from);
        if (len > 0)
            ranges.push_back({int(from), int(len)});
    }
    return ranges;
}

struct CostFacts {
    QByteArrayView iconFile;
    QByteArrayView hintKey;
};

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
        if (value == "0")
            continue;
        CostPlacement cost;
        cost.column = column;
        cost.value = value.toByteArray();
        const int n = int(placed.size()) + 1;
        cost.iconName = numbered(layout.iconPrefix, n);
        cost.labelName = numbered(layout.labelPrefix, n);
        cost.iconLeft = x;
        cost.iconTop = layout.iconTop;
        cost.iconWidth = iconWidth(column);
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
    details.row = cat.column(Catalogue::Name).indexOfIgnoreCase(name);
    if (details.row < 0)
        return details;
    // The picture name comes from the downloaded catalogue: one that leaves gfx/skills/ counts as missing.
    const QByteArrayView picture = cat.cell(Catalogue::Picture, details.row);
    if (!isSafeRelativePath(picture))
        return details;
    details.picturePath = programPath(QStringLiteral("gfx/skills/")) + fromAnsi(picture);
    details.pictureExists = fileExists(details.picturePath);
    if (!details.pictureExists)
        return details;
    int32_t number = 0;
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
