#pragma once
// Share links: a share code as an address. The web link "<tools-url>code/#BVT1:…" carries the code
// in its fragment (never sent to the server), which the service's static page decodes; the page's
// "brevant:BVT1:…" address hands it back to the program. Both, and a bare code, are accepted
// wherever a code is.
#include <QString>
#include <QStringView>

namespace bvt {

// The address scheme of the desktop entry ("brevant:").
inline constexpr char kShareScheme[] = "brevant";

// The web link of a code on the build's tool service.
QString shareLinkOf(const QString &code);
QString shareLinkOf(const QString &code, const QString &toolsUrl);

// The code a pasted text or an address carries: the fragment of an http(s) link, what follows
// "brevant:", percent-encoding undone; any other text as it is (a bare code, or something the code
// reader refuses). Surrounding whitespace is ignored.
QString shareCodeInText(QStringView text);

// True when the text is an address that carries a character (a "brevant:" address or an http(s)
// link with a fragment), or begins like a code ("BVT", digits, ":"): what the program opens from its
// first argument.
bool isSharedCharacterText(QStringView text);

} // namespace bvt
