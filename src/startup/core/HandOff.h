#pragma once
// What a second start hands to the running instance, and what the running instance does with it.
// The text travels as a block: a 32-bit little-endian length L, then L bytes, no terminator.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bvt {

// Names the single-instance lock and the local channel that carries the hand-off.
inline constexpr char InstanceName[] = "{F6802A01-8ED2-4D37-8A80-1CAC37874F35}";
// Names the hand-off text block; here the block travels inside the channel's connection,
// so no object of the system carries this name.
inline constexpr char SharedTextName[] = "{747C34BB-C35B-417F-996D-9115FAE5C823}";

// The longest text a reader accepts: the longest single argument Linux passes to a program
// (MAX_ARG_STRLEN), which a share address may come close to; a path is far shorter.
inline constexpr qsizetype MaxHandOffText = 128 * 1024;

QByteArray encodeHandOffBlock(const QByteArray &text);

// Whether a reader has all it needs: the whole block, or a length field it rejects anyway.
bool handOffBlockComplete(const QByteArray &received);

// The text of a block. False (and an empty text) when the block is shorter than its length field
// says, has no length field, or announces more than MaxHandOffText. Bytes after the text are ignored.
bool decodeHandOffBlock(const QByteArray &block, QByteArray *text);

// A command-line argument as the bytes it came as, and back: a path survives the trip unchanged.
QByteArray handOffText(const QString &argument);
QString handOffPath(const QByteArray &text);

// What the running instance does with a hand-off text T; it comes to the front in every case.
enum class HandOffDecision {
    BringToFrontOnly,     // T names no character file
    AlreadyOpen,          // the file is open in an editor already
    ShowErrorCloseUpdate, // the updater is open
    OpenEditor,           // add T to OpenFiles and open it in a new character editor
    OpenSharedCharacter,  // T is a share address or code: open it as a new unsaved editor
    ShowErrorLists,       // the catalogue is not loaded
};

// openFiles: the identities of the open files (fileIdentity); T's file is looked up by its identity.
HandOffDecision decideHandOff(const QString &text, const QStringList &openFiles, bool updaterOpen, bool listsLoaded);

// The language key of the message box a decision shows; empty when it shows none.
QByteArray handOffMessageKey(HandOffDecision decision);

} // namespace bvt
