#pragma once
// Share codes: a character as one line of text to paste into a chat or a forum. The code is a
// versioned prefix ("BVT1:") and the base64url text of the zlib-deflated content: name, classes,
// the eight filter texts (a filter at its no-filter text is stored as a mark, so the reader gets
// its own language's text) and the skills as skill numbers, plus the stored text of skills the
// catalogue lacks.
//
// Codes come from strangers. Reading is bounded in time and memory: the code's length, the size
// it inflates to, every text and the number of skills have limits, and anything that does not
// parse exactly (another prefix than "BVT1:", broken base64 or bits after its data, a damaged
// stream or checksum, bytes left over, a skill number past the largest) is refused with a German
// message. So is a character that a character file could not store as it is (a line break in a
// text, blanks or control characters at a text's ends, see characterStorageProblem): every code
// read, saved and made again gives the same code. Reading only returns data: nothing is written.
//
// Making a code refuses, with a German message, a character that the reader would refuse: one
// over the limits or one that characterStorageProblem names. The texts that a file stores trimmed
// (name, classes, filters) are trimmed first, as saving would.
#include "characters/core/CharacterFile.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace bvt {

class Catalogue;

inline constexpr int kShareCodeVersion = 1;
// Limits of a code that is read.
inline constexpr qsizetype kMaxShareCodeLength = 2 * 1024 * 1024; // characters of the pasted text
inline constexpr qsizetype kMaxShareContent = 4 * 1024 * 1024;    // bytes after inflating
inline constexpr qsizetype kMaxShareText = 4096;                  // bytes of one text
inline constexpr qsizetype kMaxShareSkills = 100000;
// What a link or address may add around its code (see ShareLink.h).
inline constexpr qsizetype kMaxShareLinkExtra = 4096;

// The code of a character, one line; empty when the character cannot travel as a code, and then
// error (when given) says why.
QString makeShareCode(const CharacterData &data, QString *error = nullptr);
QString makeShareCode(const CharacterData &data, const Catalogue &cat, QString *error = nullptr);

struct ShareCodeResult {
    // The character, its skills sorted as a file's are; empty when the code was refused.
    std::optional<CharacterData> character;
    // Why the code was refused (German, one sentence).
    QString error;
};

// Whitespace anywhere in the text is ignored (forums wrap long lines). The text may also be a share
// link or a "brevant:" address around the code (shareCodeInText).
ShareCodeResult readShareCode(QStringView code);
ShareCodeResult readShareCode(QStringView code, const Catalogue &cat);

// The content of a code before deflating, and a code made of any content: for the tests, which
// build hostile codes from these.
QByteArray shareCodeContent(const CharacterData &data, const Catalogue &cat);
QString shareCodeFromContent(const QByteArray &content);

} // namespace bvt
