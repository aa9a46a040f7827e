/*
 * Draws every picture the demo service hands out, using two static tables: kControls places each
 * picture-taking control in its window, and kElements lists what each window background shows on
 * top of its texture. draw either paints a cost icon (costColumn 9..13) or looks up the
 * window/control pair with requireControl, and drawControl then picks a drawer by the control's
 * Kind. Each drawer paints on a new RGB32 image the size of the control's rect. drawWindowPreview
 * reuses the same drawers to build a whole window, drawSkillPicture works out colours and a star
 * from a skill's fields, and jpegBytes encodes any result. No state is kept between calls.
 */
#include "DemoArt.h"

#include "platform/core/FileError.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <iterator>

namespace bvt::tool::art {

namespace {

// drawControl switches on this value to choose the drawer; Close and Minimize share one drawer, as
// do ArrowRight and ArrowLeft.
enum class Kind { Background, Button, Close, Minimize, ArrowRight, ArrowLeft, Header, Placeholder };

// Every control that takes a picture, at its place in its window (the place matters for the
// backgrounds, which leave room for it, and for the previews).
struct ControlArt {
    // Compared with == against a QByteArray in findControl and drawWindowPreview, so the match is
    // by string content, not by pointer.
    const char *window;
    const char *control;
    // The size of rect is the size of the drawn image; its top-left is used only by
    // drawWindowPreview to place the picture on the background.
    QRect rect;
    Kind kind;
    // Read only by drawButton and drawHeader; every other kind has an empty label here.
    const char *label; // UTF-8
};

// Each window/control pair appears once, so the first match that findControl returns is the only
// one. drawWindowPreview walks this table in order, so a control listed later is painted over an
// earlier one where their rects overlap.
const ControlArt kControls[] = {
    {"Start", "ImBackground", {0, 0, 345, 150}, Kind::Background, ""},
    {"Start", "ImClose", {312, 8, 22, 22}, Kind::Close, ""},
    {"Start", "ImMinimize", {288, 8, 22, 22}, Kind::Minimize, ""},

    {"Main", "ImBackground", {0, 0, 400, 150}, Kind::Background, ""},
    {"Main", "ImClose", {368, 8, 22, 22}, Kind::Close, ""},
    {"Main", "ImMinimize", {344, 8, 22, 22}, Kind::Minimize, ""},
    {"Main", "BtCreate", {120, 40, 129, 23}, Kind::Button, "Neu"},
    {"Main", "BtLoad", {256, 40, 129, 23}, Kind::Button, "Laden"},
    {"Main", "BtUpdate", {120, 72, 129, 23}, Kind::Button, "Update"},
    {"Main", "BtList", {256, 72, 129, 23}, Kind::Button, "Liste"},
    {"Main", "BtSkin", {256, 104, 129, 23}, Kind::Button, "Design"},
    {"Main", "BtChanges", {200, 8, 136, 22}, Kind::Button, "Änderungen"},

    {"Updates", "ImBackground", {0, 0, 345, 241}, Kind::Background, ""},
    {"Updates", "ImClose", {320, 6, 22, 22}, Kind::Close, ""},
    {"Updates", "BtUpdate", {16, 200, 153, 25}, Kind::Button, "Update"},
    {"Updates", "BtAbort", {176, 200, 153, 25}, Kind::Button, "Abbrechen"},

    {"Character", "ImBackground", {0, 0, 577, 649}, Kind::Background, ""},
    {"Character", "ImClose", {544, 8, 22, 22}, Kind::Close, ""},
    {"Character", "ImLeft", {9, 121, 65, 65}, Kind::Placeholder, ""},
    {"Character", "ImRight", {297, 121, 65, 65}, Kind::Placeholder, ""},
    {"Character", "BtSave", {8, 56, 137, 53}, Kind::Button, "Speichern"},
    {"Character", "BtSaveAs", {152, 56, 137, 53}, Kind::Button, "Speichern unter"},
    {"Character", "BtAdd", {272, 232, 33, 201}, Kind::ArrowRight, ""},
    {"Character", "BtRemove", {272, 438, 33, 201}, Kind::ArrowLeft, ""},
    {"Character", "BtGoFgrLeft", {8, 614, 257, 25}, Kind::Button, "Zur Fertigkeitendatenbank"},
    {"Character", "BtGoFgrRight", {312, 614, 257, 25}, Kind::Button, "Zur Fertigkeitendatenbank"},

    {"Skills", "ImBackground", {0, 0, 585, 649}, Kind::Background, ""},
    {"Skills", "ImClose", {552, 8, 22, 22}, Kind::Close, ""},
    {"Skills", "ImBottom", {9, 545, 65, 65}, Kind::Placeholder, ""},
    {"Skills", "BtGoFgrBottom", {320, 614, 257, 25}, Kind::Button, "Zur Fertigkeitendatenbank"},
    {"Skills", "BtCol1", {8, 88, 156, 20}, Kind::Header, "Name"},
    {"Skills", "BtCol2", {163, 88, 82, 20}, Kind::Header, "Klasse"},
    {"Skills", "BtCol3", {244, 88, 141, 20}, Kind::Header, "Attribut"},
    {"Skills", "BtCol4", {384, 88, 75, 20}, Kind::Header, "Typ"},
    {"Skills", "BtCol5", {458, 88, 99, 20}, Kind::Header, "Kapitel"},

    {"Changes", "ImBackground", {0, 0, 585, 649}, Kind::Background, ""},
    {"Changes", "ImClose", {552, 8, 22, 22}, Kind::Close, ""},
    {"Changes", "ImCol1", {8, 88, 70, 20}, Kind::Header, "Art"},
    {"Changes", "ImCol2", {78, 88, 50, 20}, Kind::Header, "Nr."},
    {"Changes", "ImCol3", {128, 88, 150, 20}, Kind::Header, "Name"},
    {"Changes", "ImCol4", {278, 88, 130, 20}, Kind::Header, "Klasse"},
    {"Changes", "ImCol5", {408, 88, 169, 20}, Kind::Header, "Geänderte Spalten"},
    {"Changes", "ImCol6", {8, 351, 112, 18}, Kind::Header, "Spalte"},
    {"Changes", "ImCol7", {120, 351, 234, 18}, Kind::Header, "Vorher"},
    {"Changes", "ImCol8", {354, 351, 223, 18}, Kind::Header, "Jetzt"},
    {"Changes", "BtOpen", {472, 570, 105, 25}, Kind::Button, "Öffnen"},

    {"Library", "ImBackground", {0, 0, 760, 620}, Kind::Background, ""},
    {"Library", "ImClose", {728, 8, 22, 22}, Kind::Close, ""},
    {"Library", "BtFolder", {640, 42, 112, 23}, Kind::Button, "Ordner …"},

    {"Names", "ImBackground", {0, 0, 300, 150}, Kind::Background, ""},
    {"Names", "ImClose", {272, 8, 22, 22}, Kind::Close, ""},
    {"Names", "BtCreate", {16, 112, 129, 25}, Kind::Button, "Erstellen"},
    {"Names", "BtAbort", {152, 112, 129, 25}, Kind::Button, "Abbrechen"},
};

// What a background shows besides its texture: titles, the panels that the labels, boxes and
// lists sit on, sunken slots for pictures, and the status banner of the updater.
enum class El { Title, Subtitle, Panel, Slot, Emblem, Banner, Divider };

// One thing a window background shows besides its texture; drawBackground selects the entries by
// window and variant.
struct Element {
    const char *window;
    // A non-null variant must equal the requested variant exactly, so the three updater banners
    // exclude one another. The "" banner is the one drawn for an empty variant, which is what
    // drawWindowPreview passes.
    const char *variant; // nullptr: every variant
    El kind;
    QRect rect;
    const char *text; // UTF-8
    // Pixel size for Title and Subtitle, and the largest size fittingSize may choose for Banner; 0
    // for the shapes, which draw no text.
    int px;
};

// Entries are painted in table order over the texture, so later entries cover earlier ones. Each
// Slot follows the Panel it sits in so that the slot stays visible on top of it.
const Element kElements[] = {
    {"Start", nullptr, El::Emblem, {18, 34, 88, 88}, "", 0},
    {"Start", nullptr, El::Title, {120, 46, 215, 44}, "Brevant", 36},
    {"Start", nullptr, El::Subtitle, {122, 90, 215, 18}, "Fertigkeiten & Charaktere", 12},
    {"Start", nullptr, El::Subtitle, {122, 122, 215, 16}, "Demo-Katalog", 10},
    {"Start", nullptr, El::Panel, {138, 4, 146, 26}, "", 0},

    {"Main", nullptr, El::Title, {14, 5, 220, 28}, "Brevant", 22},
    {"Main", nullptr, El::Emblem, {16, 46, 84, 84}, "", 0},
    {"Main", nullptr, El::Panel, {112, 33, 280, 102}, "", 0},
    {"Main", nullptr, El::Slot, {119, 103, 131, 23}, "", 0},

    {"Updates", nullptr, El::Title, {12, 5, 290, 26}, "Brevant – Updates", 18},
    {"Updates", "", El::Banner, {12, 38, 321, 32}, "Suche nach neuen Dateien …", 13},
    {"Updates", "yes", El::Banner, {12, 38, 321, 32}, "Ein Update ist verfügbar!", 14},
    {"Updates", "no", El::Banner, {12, 38, 321, 32}, "Alle Dateien sind aktuell.", 14},
    {"Updates", nullptr, El::Panel, {8, 80, 329, 116}, "", 0},

    {"Character", nullptr, El::Title, {12, 6, 480, 32}, "Brevant – Charakter Editor", 20},
    {"Character", nullptr, El::Panel, {292, 50, 281, 64}, "", 0},
    {"Character", nullptr, El::Panel, {4, 116, 569, 112}, "", 0},
    {"Character", nullptr, El::Divider, {292, 120, 1, 104}, "", 0},
    {"Character", nullptr, El::Slot, {8, 120, 67, 67}, "", 0},
    {"Character", nullptr, El::Slot, {296, 120, 67, 67}, "", 0},
    {"Character", nullptr, El::Subtitle, {10, 214, 190, 16}, "Verfügbare Fertigkeiten", 11},
    {"Character", nullptr, El::Subtitle, {300, 214, 200, 16}, "Fertigkeiten des Charakters", 11},
    {"Character", nullptr, El::Panel, {4, 230, 265, 414}, "", 0},
    {"Character", nullptr, El::Panel, {308, 230, 265, 414}, "", 0},

    {"Skills", nullptr, El::Title, {12, 6, 500, 32}, "Brevant – Fertigkeitenliste", 20},
    {"Skills", nullptr, El::Panel, {4, 44, 577, 496}, "", 0},
    {"Skills", nullptr, El::Slot, {7, 106, 571, 432}, "", 0},
    {"Skills", nullptr, El::Panel, {4, 541, 577, 104}, "", 0},
    {"Skills", nullptr, El::Slot, {8, 544, 67, 67}, "", 0},

    {"Changes", nullptr, El::Title, {12, 6, 500, 32}, "Brevant – Katalogänderungen", 20},
    {"Changes", nullptr, El::Panel, {4, 44, 577, 283}, "", 0},
    {"Changes", nullptr, El::Slot, {7, 106, 571, 218}, "", 0},
    {"Changes", nullptr, El::Panel, {4, 330, 577, 315}, "", 0},
    {"Changes", nullptr, El::Slot, {7, 350, 571, 103}, "", 0},
    {"Changes", nullptr, El::Slot, {7, 471, 282, 78}, "", 0},
    {"Changes", nullptr, El::Slot, {296, 471, 282, 78}, "", 0},
    {"Changes", nullptr, El::Slot, {7, 569, 459, 73}, "", 0},

    {"Library", nullptr, El::Title, {12, 6, 500, 32}, "Brevant – Charaktere", 20},
    {"Library", nullptr, El::Panel, {4, 40, 752, 382}, "", 0},
    {"Library", nullptr, El::Slot, {7, 69, 172, 350}, "", 0},
    {"Library", nullptr, El::Slot, {185, 95, 568, 324}, "", 0},
    {"Library", nullptr, El::Panel, {4, 422, 752, 194}, "", 0},
    {"Library", nullptr, El::Slot, {7, 441, 746, 172}, "", 0},

    {"Names", nullptr, El::Title, {14, 6, 250, 28}, "Neuer Charakter", 18},
    {"Names", nullptr, El::Panel, {8, 42, 284, 102}, "", 0},
};

// A linear search over kControls; returns nullptr for an unknown pair, which knowsControl relies
// on.
const ControlArt *findControl(const QByteArray &window, const QByteArray &control)
{
    for (const ControlArt &c : kControls)
        if (window == c.window && control == c.control)
            return &c;
    return nullptr;
}

// Used wherever an unknown pair is an error. The message names both the control and the window.
const ControlArt &requireControl(const QByteArray &window, const QByteArray &control)
{
    const ControlArt *c = findControl(window, control);
    if (!c)
        throw SystemError(QStringLiteral("no drawing for control %1 of window %2")
                              .arg(QString::fromLatin1(control), QString::fromLatin1(window)));
    return *c;
}

// Only palette.family is read from the palette, so drawSkillPicture can pass a palette that has
// nothing but a family set.
QFont font(const Palette &palette, int px, bool bold)
{
    QFont f(palette.family);
    f.setPixelSize(px);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The largest pixel size up to maxPx at which the text fits the width (never below 8).
int fittingSize(const Palette &palette, const QString &text, int width, int maxPx, bool bold)
{
    // Shrinks one pixel at a time and measures with QFontMetrics each time. Example: maxPx 15, and
    // the text is too wide at 15 and 14 but fits at 13, so the result is 13. At 8 the loop stops
    // even if the text is still wider than width, and a maxPx of 8 or less comes back unchanged
    // without being measured.
    int px = maxPx;
    while (px > 8 && QFontMetrics(font(palette, px, bold)).horizontalAdvance(text) > width)
        --px;
    return px;
}

// The colour is taken by value, so only the copy gets the new alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Every drawer calls this on its painter before drawing, so shapes and text get smoothed edges.
void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Format_RGB32 has no alpha channel. The fill colour is therefore what shows under every
// semi-transparent stroke, and the JPEG has nothing transparent to lose.
QImage blankImage(QSize size, const QColor &fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

void drawShadowedText(QPainter &p, const QRectF &rect, int flags, const QString &text, const QColor &colour)
{
    // The shadow is drawn first, one pixel down and right in half-transparent black, so the text
    // drawn next sits on top of it.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(rect.translated(1, 1), flags, text);
    p.setPen(colour);
    p.drawText(rect, flags, text);
}

// --- backgrounds -----------------------------------------------------------------------------

void drawTexture(QPainter &p, QSize size, const Palette &palette)
{
    // A vertical gradient over the full height; the grain and the vignette are laid over it.
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, palette.gradientTop);
    g.setColorAt(1, palette.gradientBottom);
    p.fillRect(QRect(QPoint(0, 0), size), g);

    // Fine diagonal grain, like brushed metal.
    p.setPen(QPen(QColor(255, 255, 255, 9), 1));
    // Starting at x = -height makes the 45° lines reach the left part of the image as well. Each
    // line runs from (x,0) to (x+h,h); with h = 150 the first line goes from (-150,0) to (0,150).
    for (int x = -size.height(); x < size.width(); x += 5)
        p.drawLine(x, 0, x + size.height(), size.height());
    // A second set of darker lines, every 7 pixels instead of 5 and shifted by 2, so the two sets
    // do not line up into a regular pattern.
    p.setPen(QPen(QColor(0, 0, 0, 14), 1));
    for (int x = -size.height() + 2; x < size.width(); x += 7)
        p.drawLine(x, 0, x + size.height(), size.height());

    // Darker edges.
    QRadialGradient vignette(size.width() / 2.0, size.height() / 2.0, std::max(size.width(), size.height()) * 0.75);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(QRect(QPoint(0, 0), size), vignette);

    // NoBrush keeps the frame rectangles from filling over the texture. The half-pixel offsets put
    // the 1 px pens exactly on pixel rows and columns 0, 1 and 3 from each edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette.frame, 1));
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3));
    p.setPen(QPen(withAlpha(palette.frame, 90), 1));
    p.drawRect(QRectF(3.5, 3.5, size.width() - 7, size.height() - 7));
}

void drawPanel(QPainter &p, const QRect &r, const Palette &palette)
{
    // The shadow is drawn first, offset by 2 px, and the panel is drawn over it, so the shadow
    // shows only along the bottom and right edges.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(QRectF(r).translated(2, 2), 6, 6);
    p.setBrush(palette.panel);
    p.setPen(QPen(withAlpha(palette.frame, 190), 1));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void drawSlot(QPainter &p, const QRect &r, const Palette &palette)
{
    // The fill is darker than the panel, with a dark outline and faint frame-coloured lines on the
    // bottom and right edges, so the slot looks sunken into the panel. For a QRect, bottom() and
    // right() are the last pixel row and column.
    p.setBrush(palette.panel.darker(135));
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(withAlpha(palette.frame, 80), 1));
    p.drawLine(QPointF(r.left() + 1.5, r.bottom() + 0.5), QPointF(r.right() + 0.5, r.bottom() + 0.5));
    p.drawLine(QPointF(r.right() + 0.5, r.top() + 1.5), QPointF(r.right() + 0.5, r.bottom() + 0.5));
}

void drawEmblem(QPainter &p, const QRect &r, const Palette &palette)
{
    // Draws a ring with a gradient, then an inner disc inset by 12% on each side, then the letter
    // at 62% of the inner height. For the 88 px Start emblem: outer 86, inner about 65.4, font
    // int(65.36 × 0.62) = 40 px.
    const QRectF outer = QRectF(r).adjusted(1, 1, -1, -1);
    QRadialGradient ring(outer.center(), outer.width() / 2);
    ring.setColorAt(0.80, palette.frame.darker(160));
    ring.setColorAt(0.92, palette.frame);
    ring.setColorAt(1.0, palette.frame.darker(200));
    p.setPen(QPen(QColor(0, 0, 0, 170), 1.5));
    p.setBrush(ring);
    p.drawEllipse(outer);
    const QRectF inner =
        outer.adjusted(outer.width() * 0.12, outer.height() * 0.12, -outer.width() * 0.12, -outer.height() * 0.12);
    QRadialGradient core(inner.center() - QPointF(inner.width() * 0.2, inner.height() * 0.2), inner.width() * 0.8);
    core.setColorAt(0, palette.gradientTop.lighter(150));
    core.setColorAt(1, palette.gradientBottom);
    p.setBrush(core);
    p.setPen(QPen(withAlpha(palette.frame, 200), 1));
    p.drawEllipse(inner);
    p.setFont(font(palette, int(inner.height() * 0.62), true));
    drawShadowedText(p, inner, Qt::AlignCenter, QStringLiteral("B"), palette.title);
}

void drawBanner(QPainter &p, const Element &e, const Palette &palette)
{
    drawSlot(p, e.rect, palette);
    // The text is measured against the rect width minus 12, and e.px is the largest size allowed,
    // so longer banner texts shrink until they fit.
    p.setFont(font(palette, fittingSize(palette, QString::fromUtf8(e.text), e.rect.width() - 12, e.px, true), true));
    drawShadowedText(p, e.rect, Qt::AlignCenter, QString::fromUtf8(e.text), palette.title);
}

void drawElement(QPainter &p, const Element &e, const Palette &palette)
{
    // The text is converted even for kinds that draw no text; for those it is empty.
    const QString text = QString::fromUtf8(e.text);
    switch (e.kind) {
    case El::Title:
        p.setFont(font(palette, e.px, true));
        drawShadowedText(p, e.rect, Qt::AlignLeft | Qt::AlignVCenter, text, palette.title);
        break;
    case El::Subtitle:
        p.setFont(font(palette, e.px, false));
        drawShadowedText(p, e.rect, Qt::AlignLeft | Qt::AlignVCenter, text, palette.text);
        break;
    case El::Panel:
        drawPanel(p, e.rect, palette);
        break;
    case El::Slot:
        drawSlot(p, e.rect, palette);
        break;
    case El::Emblem:
        drawEmblem(p, e.rect, palette);
        break;
    case El::Banner:
        drawBanner(p, e, palette);
        break;
    case El::Divider:
        p.setPen(QPen(withAlpha(palette.frame, 120), 1));
        p.drawLine(QPointF(e.rect.left() + 0.5, e.rect.top()), QPointF(e.rect.left() + 0.5, e.rect.bottom()));
        break;
    }
}

// The image is first filled with gradientBottom, then the texture is drawn, then every element of
// this window whose variant is null or equal to the requested one. Window names are compared with
// qstrcmp because both sides are C strings.
QImage drawBackground(const ControlArt &c, const QByteArray &variant, const Palette &palette)
{
    QImage image = blankImage(c.rect.size(), palette.gradientBottom);
    QPainter p(&image);
    prepare(p);
    drawTexture(p, c.rect.size(), palette);
    for (const Element &e : kElements)
        if (qstrcmp(c.window, e.window) == 0 && (!e.variant || variant == e.variant))
            drawElement(p, e, palette);
    return image;
}

// --- buttons ---------------------------------------------------------------------------------

struct ButtonColours {
    // The two ends of the vertical gradient, the stroke colour, and the label or symbol colour.
    QColor top, bottom, border, text;
    // Hover uses 2 and the other states use 1. drawButtonBody insets the body by half this width
    // so that the stroke stays inside the image.
    qreal borderWidth;
};

// Normal leaves the switch and reaches the default return, so it gets the plain button colours.
ButtonColours buttonColours(State state, const Palette &palette)
{
    switch (state) {
    case State::Hover:
        return {palette.hover1, palette.hover2, palette.frame.lighter(135), palette.buttonText, 2};
    case State::Off:
        return {palette.off1, palette.off2, palette.off1.lighter(130), palette.offText, 1};
    case State::Normal:
        break;
    }
    return {palette.button1, palette.button2, palette.frame, palette.buttonText, 1};
}

void drawButtonBody(QPainter &p, QSize size, const ButtonColours &colours)
{
    // The corner radius is at most 5 and at most a quarter of the height: 23 → 5, 18 → 4.5. A
    // white highlight line then runs one pixel below the border, between the two rounded corners.
    const qreal radius = std::min(5.0, size.height() / 4.0);
    const QRectF body = QRectF(0, 0, size.width(), size.height())
                            .adjusted(colours.borderWidth / 2, colours.borderWidth / 2, -colours.borderWidth / 2,
                                      -colours.borderWidth / 2);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, colours.top);
    g.setColorAt(1, colours.bottom);
    p.setBrush(g);
    p.setPen(QPen(colours.border, colours.borderWidth));
    p.drawRoundedRect(body, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(radius + 1, colours.borderWidth + 0.5),
               QPointF(size.width() - radius - 1, colours.borderWidth + 0.5));
}

// The variant "new" of a button announces something new: the hover colours, a frame and a dot in the
// title colour, and its label prefixed with "Neue".
QImage drawButton(const ControlArt &c, State state, const QByteArray &variant, const Palette &palette)
{
    // The "new" variant takes the hover colours whatever the requested state is, and its border is
    // switched to the title colour.
    const bool announce = variant == "new";
    ButtonColours colours = buttonColours(announce ? State::Hover : state, palette);
    if (announce)
        colours.border = palette.title;
    QImage image = blankImage(c.rect.size(), palette.gradientBottom);
    QPainter p(&image);
    prepare(p);
    drawButtonBody(p, c.rect.size(), colours);
    QString label = QString::fromUtf8(c.label);
    QRectF textRect(0, 0, c.rect.width(), c.rect.height());
    if (announce) {
        label = QStringLiteral("Neue ") + label;
        // The dot's diameter is 0.36 of the height, centred half a height from the left edge, and
        // the text rect starts at 0.8 of the height. For BtCreate (129×23): d = 8.28, centre
        // (11.5, 11.5), text from x = 18.4. The glow gradient's radius is d, twice the dot's
        // radius.
        const qreal d = c.rect.height() * 0.36;
        const QPointF centre(c.rect.height() * 0.5, c.rect.height() / 2.0);
        QRadialGradient glow(centre, d);
        glow.setColorAt(0, palette.title.lighter(140));
        glow.setColorAt(1, palette.title.darker(130));
        p.setPen(QPen(QColor(0, 0, 0, 150), 1));
        p.setBrush(glow);
        p.drawEllipse(centre, d / 2, d / 2);
        textRect.setLeft(c.rect.height() * 0.8);
    }
    // The label may be at most 15 px and at most 0.56 of the height: 23 → 12, 25 → 14, 53 → 15. It
    // is fitted to the text rect minus 10 px of padding.
    const int maxPx = std::min(15, int(c.rect.height() * 0.56));
    p.setFont(font(palette, fittingSize(palette, label, int(textRect.width()) - 10, maxPx, true), true));
    drawShadowedText(p, textRect, Qt::AlignCenter, label, announce ? palette.title : colours.text);
    return image;
}

QImage drawWindowButton(const ControlArt &c, State state, const Palette &palette)
{
    ButtonColours colours = buttonColours(state, palette);
    // Only the close button in hover gets fixed gradient colours in place of the palette's hover
    // colours; the minimize button and the other states keep the palette colours.
    if (c.kind == Kind::Close && state == State::Hover) {
        colours.top = QColor(0xd0, 0x45, 0x3a);
        colours.bottom = QColor(0x7a, 0x1c, 0x15);
    }
    QImage image = blankImage(c.rect.size(), palette.gradientBottom);
    QPainter p(&image);
    prepare(p);
    drawButtonBody(p, c.rect.size(), colours);
    const qreal w = c.rect.width();
    const qreal h = c.rect.height();
    // The margin is 30% of the width and is used on both axes, so a square button gets a symmetric
    // cross. For 22×22: m = 6.6, and the cross runs from (6.6, 6.6) to (15.4, 15.4). Minimize gets
    // a single line at 68% of the height.
    const qreal m = w * 0.3;
    p.setPen(QPen(colours.text, 2.2, Qt::SolidLine, Qt::RoundCap));
    if (c.kind == Kind::Close) {
        p.drawLine(QPointF(m, m), QPointF(w - m, h - m));
        p.drawLine(QPointF(w - m, m), QPointF(m, h - m));
    } else {
        p.drawLine(QPointF(m, h * 0.68), QPointF(w - m, h * 0.68));
    }
    return image;
}

QImage drawArrowButton(const ControlArt &c, State state, const Palette &palette)
{
    const ButtonColours colours = buttonColours(state, palette);
    QImage image = blankImage(c.rect.size(), palette.gradientBottom);
    QPainter p(&image);
    prepare(p);
    drawButtonBody(p, c.rect.size(), colours);
    const qreal w = c.rect.width();
    // dir flips the x offsets, so the same three points point the arrow right or left.
    const qreal dir = c.kind == Kind::ArrowRight ? 1 : -1;
    const qreal half = w * 0.3;
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(colours.text);
    // Three arrows, 48 px apart vertically. The middle one is full size and the outer ones are 0.7
    // of it. For BtAdd (33×201): half = 9.9, the centres are at y 52.5, 100.5 and 148.5, and the
    // middle arrow is 23.76 px tall.
    for (int step = -1; step <= 1; ++step) {
        const qreal cy = c.rect.height() / 2.0 + step * 48;
        const qreal size = step == 0 ? 1.0 : 0.7;
        const qreal cx = w / 2.0;
        QPolygonF arrow;
        arrow << QPointF(cx - dir * half * size, cy - half * 1.2 * size) << QPointF(cx + dir * half * size, cy)
              << QPointF(cx - dir * half * size, cy + half * 1.2 * size);
        p.drawPolygon(arrow);
    }
    return image;
}

QImage drawHeader(const ControlArt &c, State state, const Palette &palette)
{
    // Only Hover counts as the active sort column; Off is drawn the same as Normal.
    const bool on = state == State::Hover;
    QImage image = blankImage(c.rect.size(), palette.gradientBottom);
    QPainter p(&image);
    prepare(p);
    QLinearGradient g(0, 0, 0, c.rect.height());
    g.setColorAt(0, on ? palette.hover1 : palette.button1);
    g.setColorAt(1, on ? palette.hover2 : palette.button2.darker(120));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(withAlpha(palette.frame, on ? 255 : 150), 1));
    // A frame-coloured line along the bottom, a dark separator on the right and a light line on
    // the left give each header cell a bevelled edge where cells meet.
    p.drawLine(QPointF(0, c.rect.height() - 0.5), QPointF(c.rect.width(), c.rect.height() - 0.5));
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.drawLine(QPointF(c.rect.width() - 0.5, 2), QPointF(c.rect.width() - 0.5, c.rect.height() - 2));
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.drawLine(QPointF(0.5, 2), QPointF(0.5, c.rect.height() - 2));

    const QString label = QString::fromUtf8(c.label);
    // The text is fitted to the width minus 22 and drawn from x = 6 in a rect 20 px narrower than
    // the cell, which leaves room on the right for the sort mark.
    p.setFont(font(palette, fittingSize(palette, label, c.rect.width() - 22, 12, true), true));
    drawShadowedText(p, QRectF(6, 0, c.rect.width() - 20, c.rect.height()), Qt::AlignLeft | Qt::AlignVCenter, label,
                     on ? palette.title : palette.buttonText);
    if (on) {
        // The mark of the active sort column.
        const qreal x = c.rect.width() - 12;
        const qreal y = c.rect.height() / 2.0;
        QPolygonF mark;
        mark << QPointF(x - 4, y - 2) << QPointF(x + 4, y - 2) << QPointF(x, y + 3);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.title);
        p.drawPolygon(mark);
    }
    return image;
}

QImage drawPlaceholder(const ControlArt &c, const Palette &palette)
{
    // Placeholders ignore the state and the variant, so every state gives the same image.
    QImage image = blankImage(c.rect.size(), palette.panel.darker(135));
    QPainter p(&image);
    prepare(p);
    const QRectF r(0, 0, c.rect.width(), c.rect.height());
    p.setPen(QPen(withAlpha(palette.frame, 110), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(3.5, 3.5, -3.5, -3.5));
    p.setFont(font(palette, 10, false));
    p.setPen(withAlpha(palette.text, 170));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("Kein\nBild"));
    return image;
}

// Only the drawers that use state and variant receive them.
QImage drawControl(const ControlArt &c, State state, const QByteArray &variant, const Palette &palette)
{
    switch (c.kind) {
    case Kind::Background:
        return drawBackground(c, variant, palette);
    case Kind::Button:
        return drawButton(c, state, variant, palette);
    case Kind::Close:
    case Kind::Minimize:
        return drawWindowButton(c, state, palette);
    case Kind::ArrowRight:
    case Kind::ArrowLeft:
        return drawArrowButton(c, state, palette);
    case Kind::Header:
        return drawHeader(c, state, palette);
    case Kind::Placeholder:
        return drawPlaceholder(c, palette);
    }
    // Every Kind value is handled above, so only a value outside the enum reaches this line, and
    // it gets a null image.
    return {};
}

// --- cost icons ------------------------------------------------------------------------------

constexpr int kCostIconSize = 15;

QImage drawCostIcon(int column, const Palette &palette)
{
    // A 15×15 image filled with the panel colour; the 13 px disc leaves a 1 px margin on each
    // side.
    QImage image = blankImage(QSize(kCostIconSize, kCostIconSize), palette.panel);
    QPainter p(&image);
    prepare(p);
    const QRectF disc(1, 1, 13, 13);
    const QPointF c = disc.center();
    // draw lets only columns 9..13 through, so the default case draws only column 13.
    switch (column) {
    case 9: { // upkeep: an arrow pointing up on orange
        p.setPen(QPen(QColor(0x6e, 0x2c, 0x00), 1));
        p.setBrush(QColor(0xe6, 0x7e, 0x22));
        p.drawEllipse(disc);
        QPolygonF arrow;
        arrow << QPointF(7.5, 3) << QPointF(11.5, 7.5) << QPointF(9, 7.5) << QPointF(9, 12) << QPointF(6, 12)
              << QPointF(6, 7.5) << QPointF(3.5, 7.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(arrow);
        break;
    }
    case 10: { // energy: a blue orb
        QRadialGradient g(QPointF(5.5, 5.5), 9);
        g.setColorAt(0, QColor(0xa8, 0xd8, 0xff));
        g.setColorAt(0.5, QColor(0x34, 0x98, 0xdb));
        g.setColorAt(1, QColor(0x15, 0x43, 0x6e));
        p.setPen(QPen(QColor(0x0c, 0x2a, 0x45), 1));
        p.setBrush(g);
        p.drawEllipse(disc);
        break;
    }
    case 11: // activation: a clock
        p.setPen(QPen(QColor(0x55, 0x5f, 0x66), 1));
        p.setBrush(QColor(0xf2, 0xf2, 0xea));
        p.drawEllipse(disc);
        p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, QPointF(c.x(), 3.5));
        p.drawLine(c, QPointF(11, c.y()));
        break;
    case 12: { // recharge: a circular arrow on green
        p.setPen(QPen(QColor(0x0e, 0x4d, 0x27), 1));
        p.setBrush(QColor(0x27, 0xae, 0x60));
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at the top and sweeps 270°, which leaves the top-right quarter open for
        // the arrowhead drawn next.
        p.drawArc(QRectF(4, 4, 7, 7), 90 * 16, 270 * 16);
        QPolygonF head;
        head << QPointF(7.5, 2.2) << QPointF(10.2, 4.0) << QPointF(7.5, 5.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(head);
        break;
    }
    default: { // adrenaline: a red diamond
        QPolygonF diamond;
        diamond << QPointF(7.5, 0.8) << QPointF(14.2, 7.5) << QPointF(7.5, 14.2) << QPointF(0.8, 7.5);
        QLinearGradient g(0, 0, 0, 15);
        g.setColorAt(0, QColor(0xff, 0x6b, 0x5a));
        g.setColorAt(1, QColor(0x96, 0x17, 0x10));
        p.setPen(QPen(QColor(0x4a, 0x08, 0x05), 1));
        p.setBrush(g);
        p.drawPolygon(diamond);
        break;
    }
    }
    return image;
}

// Builds up to two capital letters from the first letters of space-separated words. "Eiserne Haut"
// gives "EH", "a b c" gives "AB", and a name with no words gives "?". Only the space character
// separates words.
QString initials(const QString &name)
{
    QString out;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (out.size() == 2)
            break;
        out += word.at(0).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

// Lets callers test for a drawing instead of catching the SystemError that controlSize and draw
// throw.
bool knowsControl(const QByteArray &window, const QByteArray &control)
{
    return findControl(window, control) != nullptr;
}

// Throws SystemError for an unknown pair, through requireControl.
QSize controlSize(const QByteArray &window, const QByteArray &control)
{
    return requireControl(window, control).rect.size();
}

QImage draw(const DesignPicture &picture, const Palette &palette)
{
    // A nonzero costColumn takes precedence, and window, control, state and variant are then
    // ignored. Only 0 means "not a cost icon".
    if (picture.costColumn != 0) {
        if (picture.costColumn < 9 || picture.costColumn > 13)
            throw SystemError(QStringLiteral("no cost icon for column %1").arg(picture.costColumn));
        return drawCostIcon(picture.costColumn, palette);
    }
    return drawControl(requireControl(picture.window, picture.control), picture.state, picture.variant, palette);
}

QImage drawWindowPreview(const QByteArray &window, const Palette &palette, int width)
{
    // The background is drawn with an empty variant. Each other control of the window is then
    // drawn in its Normal state at the top-left of its rect, in table order. p.end() finishes
    // painting before the image is scaled, and scaledToWidth keeps the aspect ratio.
    const ControlArt &background = requireControl(window, "ImBackground");
    QImage full = drawBackground(background, {}, palette);
    QPainter p(&full);
    for (const ControlArt &c : kControls)
        if (window == c.window && c.kind != Kind::Background)
            p.drawImage(c.rect.topLeft(), drawControl(c, State::Normal, {}, palette));
    p.end();
    return full.scaledToWidth(width, Qt::SmoothTransformation);
}

QImage drawSkillPicture(const SkillArt &skill, const QString &family)
{
    const int size = kSkillPictureSize;
    // Spreads the classes evenly around the colour wheel; a classCount of 0 or less gives hue 0.
    // Example: index 2 of 5 gives 2 × 360 / 5 = 144.
    const int hue = skill.classCount > 0 ? (skill.classIndex * 360 / skill.classCount) % 360 : 0;
    const QColor base = QColor::fromHsv(hue, 150, 195);
    const QColor dark = QColor::fromHsv(hue, 200, 60);
    QImage image = blankImage(QSize(size, size), dark);
    QPainter p(&image);
    prepare(p);

    QRadialGradient g(QPointF(size * 0.45, size * 0.4), size * 0.8);
    g.setColorAt(0, base);
    g.setColorAt(1, dark);
    p.fillRect(image.rect(), g);

    // A star whose points and turn follow the skill number, so neighbours look different.
    const int points = 3 + std::abs(skill.number) % 5;
    const double turn = (std::abs(skill.number) * 47 % 360) * M_PI / 180.0;
    QPolygonF star;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 == 0 ? size * 0.42 : size * 0.19;
        const double a = turn + i * M_PI / points;
        star << QPointF(size / 2.0 + r * std::cos(a), size / 2.0 + r * std::sin(a));
    }
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(withAlpha(base.lighter(150), 120));
    p.drawPolygon(star);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.5));
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), size * 0.3, size * 0.3);

    // A palette that has only the family set is enough here, because font() reads nothing else
    // from it.
    Palette textPalette;
    textPalette.family = family;
    p.setFont(font(textPalette, 24, true));
    drawShadowedText(p, QRectF(0, 0, size, size), Qt::AlignCenter, initials(skill.name), Qt::white);

    p.setBrush(Qt::NoBrush);
    // Elite skills get a 3 px outer frame and a 1 px inner frame; all other skills get a single 2
    // px frame.
    if (skill.elite) {
        p.setPen(QPen(QColor(0xe2, 0xb3, 0x3c), 3));
        p.drawRect(QRectF(1.5, 1.5, size - 3, size - 3));
        p.setPen(QPen(QColor(0x5a, 0x3d, 0x00), 1));
        p.drawRect(QRectF(3.5, 3.5, size - 7, size - 7));
    } else {
        p.setPen(QPen(QColor(0xb8, 0xc0, 0xcc), 2));
        p.drawRect(QRectF(1, 1, size - 2, size - 2));
    }
    return image;
}

QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QBuffer writes straight into bytes. The quality is fixed at 92, and a failed save (for
    // example when no JPEG writer is available) turns into a SystemError instead of returning
    // empty bytes.
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 92))
        throw SystemError(QStringLiteral("cannot encode a JPEG picture (Qt's JPEG plugin missing?)"));
    return bytes;
}

} // namespace bvt::tool::art
