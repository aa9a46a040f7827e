#pragma once
// Synthetic catalogues of any size with realistic text sizes (names about 20 bytes,
// descriptions about 200 bytes with value ranges), for benchmarks and large-input tests.
#include <QByteArray>
#include <QString>

namespace bvt::synthetic {

struct CatalogueTexts {
    QByteArray skills;     // plain INI text of res/skills.txt
    QByteArray classes;    // res/classes.txt
    QByteArray attributes; // res/attributes.txt
    QByteArray chapters;   // res/chapters.txt
};

CatalogueTexts makeCatalogue(int skills, unsigned seed = 42);
// Writes the four files scrambled (or plain when raw) into folder/res/.
void writeCatalogue(const QString &programFolder, const CatalogueTexts &texts, bool raw = false);
// A description of about the given length with value ranges in it.
QByteArray makeDescription(int length, unsigned seed);

} // namespace bvt::synthetic
