#pragma once
// One earlier generation of the skill list. When a start-up replaces res/skills.txt with other
// bytes, the replaced file is kept beside it as res/skills.prev.txt, in the same form, so that the
// program can show what the new catalogue changed. A folder without that file works as before.
#include <QByteArray>
#include <QString>

namespace bvt {

QString currentCataloguePath();  // programPath("res/skills.txt")
QString previousCataloguePath(); // programPath("res/skills.prev.txt")
bool previousCatalogueExists();

// Remembers the skill list as it is before the lists are fetched; keepIfReplaced() afterwards.
class PreviousCatalogue final {
public:
    static PreviousCatalogue remember();

    // When res/skills.txt now holds other bytes than remembered, and the remembered file held
    // any, writes those as the previous catalogue (temporary file, then renamed over it). True
    // when it did; false also when it could not (the last kept generation then stays).
    bool keepIfReplaced() const;

private:
    QByteArray m_bytes;
};

// Whether the user has opened the changes of the kept generation (bvt.ini, section "Katalog",
// key "Gesehen": the time the previous file was written, in milliseconds).
bool previousCatalogueSeen();
void markPreviousCatalogueSeen();

} // namespace bvt
