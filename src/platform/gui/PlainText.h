#pragma once
// Texts from outside the program (the catalogue, share codes, character files, bvt.ini, file
// names) are shown as they are. Qt takes a text that looks like markup (Qt::mightBeRichText) for
// rich text in tooltips, labels and message boxes, where "<img src=...>" reads a file and "<b>"
// changes the text. Labels and message boxes are set to plain text; a tooltip has no such setting,
// so a text that looks like markup is handed to it escaped.
#include <QString>

namespace bvt {

// The tooltip that shows text exactly (a text without markup stays as it is).
QString plainTip(const QString &text);

} // namespace bvt
