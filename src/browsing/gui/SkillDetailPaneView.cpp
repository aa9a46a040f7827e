/*
 * Fills one skill detail pane from the catalogue. ShowSkillDetails looks the name up, then
 * showSkill writes the description, recolours its value ranges, sets the picture and rebuilds the
 * cost icons and labels, in that order. The error mode set at construction decides whether a
 * picture or number error reaches the caller. The pane keeps the skill number, which the picture's
 * click turns into a web page, and the two lists of cost controls, which each rebuild deletes
 * first. The free HighlightRanges resets a text box's formatting and picks out the ranges its scan
 * finds.
 */
#include "browsing/gui/SkillDetailPaneView.h"

#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/SkinnedWindow.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"

#include <QLabel>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>
#include <vector>

namespace bvt {

SkillDetailPaneView::SkillDetailPaneView(SkinnedWindow *window, PictureControl *picture, QTextEdit *text,
                                         DetailPane which, ErrorMode mode)
    : QObject(window), m_window(window), m_picture(picture), m_text(text), m_pane(which), m_mode(mode)
{
    m_picture->setCursor(Qt::ArrowCursor);
    connect(m_picture, &PictureControl::clicked, this, &SkillDetailPaneView::openSkillPage);
}

bool SkillDetailPaneView::ShowSkillDetails(const QByteArray &name)
{
    const SkillDetails details = skillDetailsFor(name);
    // Silent mode changes nothing when no skill matches; once a row is found it answers true even
    // if showing stopped part way.
    if (m_mode == ErrorMode::Silent) {
        if (details.row < 0)
            return false;
        try {
            showSkill(details);
        } catch (const std::exception &) {
            // The editor shows what it could and goes on without a message.
        }
        return true;
    }
    if (details.row < 0) {
        loadPlaceholder();
        m_skillNumber = 0;
        return false;
    }
    // In Report mode an exception from showPicture or from loading a cost picture passes straight
    // to the caller.
    showSkill(details);
    return true;
}

void SkillDetailPaneView::showSkill(const SkillDetails &details)
{
    // The steps run in order: an error from the picture leaves the new description beside the
    // previous cost icons, and one from a cost picture leaves the new picture with no cost icons
    // at all.
    m_text->setPlainText(fromAnsi(catalogue().cell(Catalogue::Description, details.row)));
    HighlightRanges(m_text);
    m_text->setVisible(true);
    showPicture(details);
    removeCostIcons();
    showCostIcons(details.row);
    processPendingEvents();
}

void SkillDetailPaneView::showPicture(const SkillDetails &details)
{
    m_picture->clear();
    if (details.pictureExists) {
        m_picture->loadPicture(details.picturePath);
        // The picture is already loaded when this check throws, and the skill number then keeps
        // its earlier value.
        if (!details.numberValid)
            throw SystemError(QString::fromUtf8("\"%1\" ist keine gültige ganze Zahl.")
                                  .arg(fromAnsi(catalogue().cell(Catalogue::Number, details.row))));
        m_skillNumber = details.skillNumber;
    } else {
        loadPlaceholder();
        m_skillNumber = 0;
    }
    m_picture->setVisible(true);
}

void SkillDetailPaneView::loadPlaceholder() { LoadSkinImage(m_window, m_picture, nullptr, false); }

void SkillDetailPaneView::removeCostIcons()
{
    qDeleteAll(m_costIcons);
    qDeleteAll(m_costLabels);
    // The lists are emptied after the deletes so that no deleted control stays listed for the next
    // removal.
    m_costIcons.clear();
    m_costLabels.clear();
}

void SkillDetailPaneView::showCostIcons(int row)
{
    // The layout asks for each control's width in showing order; the controls are made (hidden)
    // while it asks and placed once all widths are known. A picture that cannot be read ends the
    // call with no half-made row of icons left behind.
    std::vector<std::unique_ptr<PictureControl>> icons;
    std::vector<std::unique_ptr<QLabel>> labels;
    const std::vector<CostPlacement> placements = layoutCostIcons(
        catalogue(), row, m_pane,
        [&](int column) {
            auto icon = std::make_unique<PictureControl>(m_window);
            icon->hide();
            icon->loadPicture(GetCostIconFile(column));
            icon->resize(icon->pixmap().size());
            icons.push_back(std::move(icon));
            return icons.back()->width();
        },
        [&](const QByteArray &value) {
            auto label = std::make_unique<QLabel>(m_window);
            label->setTextFormat(Qt::PlainText);
            label->hide();
            ApplyStyleFont(label.get());
            label->setText(fromAnsi(value));
            label->adjustSize();
            labels.push_back(std::move(label));
            return labels.back()->width();
        });

    // Indexing icons and labels by i relies on layoutCostIcons having called each measuring
    // function once per placement, in placement order.
    for (size_t i = 0; i < placements.size(); ++i) {
        const CostPlacement &cost = placements[i];
        // From here the window, as parent, owns the control; the list keeps the pointer so
        // removeCostIcons can delete it.
        PictureControl *icon = icons[i].release();
        icon->setObjectName(cost.iconName);
        icon->setEnabled(true);
        icon->move(cost.iconLeft, cost.iconTop);
        icon->setHint(fromAnsi(GetCostHint(cost.column)));
        icon->show();
        icon->raise();
        m_costIcons.append(icon);

        QLabel *label = labels[i].release();
        label->setObjectName(cost.labelName);
        label->setEnabled(true);
        label->move(cost.labelLeft, cost.labelTop);
        // The width comes from the layout, the height from adjustSize when the label was measured.
        label->resize(cost.labelWidth, label->height());
        label->show();
        label->raise();
        m_costLabels.append(label);
    }
}

void SkillDetailPaneView::clear()
{
    m_text->clear();
    removeCostIcons();
    m_skillNumber = 0;
}

void SkillDetailPaneView::openSkillPage()
{
    const QUrl address = skillPageUrl(m_skillNumber);
    if (!address.isEmpty())
        Desktop::openWebAddress(address.toString());
}

void HighlightRanges(QTextEdit *box)
{
    QTextDocument *document = box->document();
    QTextCursor cursor(document);
    // One edit block makes the reset and all range formats a single undo step.
    cursor.beginEditBlock();
    // Resetting the whole document first removes the colour and bold of a previous skill's ranges.
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(box->palette().color(QPalette::Text));
    plain.setFontWeight(QFont::Normal);
    cursor.mergeCharFormat(plain);

    QTextCharFormat range;
    range.setForeground(QColor(kRangeColour.red, kRangeColour.green, kRangeColour.blue));
    range.setFontWeight(QFont::Bold);
    // The raw text keeps every character as it is (a no-break space is no blank to the scan).
    for (const TextRange &r : HighlightRanges(QStringView(document->toRawText()))) {
        // A range starting at 10 with length 5 leaves the anchor at 10 and moves the cursor to 15,
        // selecting characters 10 to 14.
        cursor.setPosition(r.start);
        cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(range);
    }
    cursor.endEditBlock();
}

} // namespace bvt
