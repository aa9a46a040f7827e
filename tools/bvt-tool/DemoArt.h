#pragma once
// The pictures of the demo service, drawn with QPainter: window backgrounds, picture buttons in
// their states, cost icons, picture placeholders and skill pictures. Drawing is deterministic:
// the same palette and texts give the same pixels, so the JPEG bytes and their MD5 stay stable.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace bvt::tool::art {

// The colours and the face a design is drawn with.
struct Palette {
    QColor gradientTop, gradientBottom; // window background
    QColor frame, title;                // frames and ornaments, title text
    QColor button1, button2;            // button gradient, normal state
    QColor hover1, hover2;              // button gradient, hover state
    QColor buttonText;
    QColor off1, off2, offText; // disabled ("off") pictures
    QColor panel;               // style background: the areas where labels sit
    QColor text;                // style text colour
    QString family;             // font face for every text drawn
};

enum class State { Normal, Hover, Off };

// One picture of a design: a control of a window in a state, a window background variant,
// or a cost icon (costColumn 9..13).
struct DesignPicture {
    QByteArray window;
    QByteArray control;
    State state = State::Normal;
    QByteArray variant; // background variants of the updater: "", "yes", "no"
    int costColumn = 0;

    bool operator==(const DesignPicture &) const = default;
};

// Whether a window/control pair has a drawing, and its size.
bool knowsControl(const QByteArray &window, const QByteArray &control);
QSize controlSize(const QByteArray &window, const QByteArray &control);

// Draws one picture; throws SystemError for a control without a drawing.
QImage draw(const DesignPicture &picture, const Palette &palette);

// A small picture of a window with its buttons placed on the background.
QImage drawWindowPreview(const QByteArray &window, const Palette &palette, int width);

// The picture of a catalogue skill.
struct SkillArt {
    QString name;
    int classIndex = 0;
    int classCount = 1;
    bool elite = false;
    int number = 0;
};
constexpr int kSkillPictureSize = 65;
QImage drawSkillPicture(const SkillArt &skill, const QString &family);

// JPEG bytes of a picture (fixed quality, so equal pixels give equal bytes).
QByteArray jpegBytes(const QImage &image);

} // namespace bvt::tool::art
