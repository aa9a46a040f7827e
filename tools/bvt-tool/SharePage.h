#pragma once
// The share page of the service tree (bvt/code/): a static page that shows the character of a share
// link ("code/#BVT1:…") in a browser, decoding the code in the page itself, and the catalogue in
// the form the page reads: JSON pieces of consecutive skill numbers, so that a page fetches only the
// pieces its skills are in, and an index of where each piece begins.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace bvt::tool {

// Skills per catalogue piece: a 20-skill character of a 100,000-skill catalogue fetches at most 20
// pieces of this many skills. Larger catalogues get larger pieces, so that the signed release
// manifest, which names every piece, stays far below its size limit.
inline constexpr int kSharePieceSkills = 100;
inline constexpr int kMaxSharePieces = 2000;

struct ShareSkill {
    std::array<QByteArray, 14> cells; // the catalogue row as the skill list holds it
    int number = 0;
};

struct SharePageStyle {
    QColor gradientTop, gradientBottom, frame, title, button1, button2, buttonText, panel, text;
    QByteArray fontFile; // in the standard design folder
    QString fontFamily;  // the face that file holds
};

// Receives each file of the page: its path below bvt/ ("code/index.html") and its bytes.
using SharePageSink = std::function<void(const QString &role, const QByteArray &bytes)>;

// attributes: the attributes in the catalogue's order (by class, as the attribute list holds them).
void writeSharePage(const std::vector<ShareSkill> &skills, const std::vector<QByteArray> &attributes,
                    const SharePageStyle &style, const SharePageSink &sink);

} // namespace bvt::tool
