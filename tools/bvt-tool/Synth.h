#pragma once
// bvt-tool synth: a synthetic catalogue of any size as plain sources for bvt-tool pack.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// synth N OUT [--with SRC]: writes skills.txt, classes.txt, attributes.txt and chapters.txt with
// N skills into OUT; with --with, first copies every other source of SRC (language file, picture
// map, info.txt, designs) so that OUT is a complete source folder.
int synth(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
