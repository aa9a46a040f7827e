/*
 * Finds the design folder from a skin name that is read from the settings once and then held for
 * the run. The style getters build a new TMemIniFile from style.ini in the current design folder
 * on every call, so they follow whatever GetDesignPath returns at that moment. Picture lookups go
 * through the picture map held by the language module.
 */
#include "presentation/core/Design.h"
#include "data/DataFileNames.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace bvt {

namespace {

// An empty optional means no name has been read yet: skinName fills it,
// useStandardDesignForThisRun overwrites it, and resetDesignPath empties it so that the next call
// reads the settings again.
std::optional<QByteArray> &heldSkinName()
{
    static std::optional<QByteArray> name;
    return name;
}

QByteArray lowerAnsi(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // ASCII capitals and the listed high bytes are shifted by the offsets shown, and every
        // other byte is copied, so the output keeps the input's length. Example: 'S' (83) becomes
        // 's' (115).
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<unsigned char>(c + 32);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            c = static_cast<unsigned char>(c + 16);
        else if (c == 0x9F)
            c = 0xFF;
        out[i] = char(c);
    }
    return out;
}

std::unique_ptr<TMemIniFile> openStyle()
{
    return std::make_unique<TMemIniFile>(GetDesignPath() + QStringLiteral("style.ini"));
}

} // namespace

QByteArray skinName()
{
    auto &held = heldSkinName();
    if (!held) {
        auto settings = openSettings();
        // Lowering here lets any spelling such as "Standard" match the comparison in
        // GetDesignPath; the settings object is dropped once the value is read.
        held = lowerAnsi(settings->ReadString("Settings", "Skin", "standard"));
    }
    return *held;
}

QString standardDesignPath() { return programPath(files::StandardDesignFolder); }

QString GetDesignPath()
{
    const QByteArray name = skinName();
    // An empty name would make gfx/custom/ itself the design folder.
    if (name.isEmpty() || name == "standard")
        return standardDesignPath();
    // The fallback leaves the held name unchanged, so each call checks again whether the folder
    // exists: a skin "dark" resolves to the custom folder + "dark/" only while that is a
    // directory.
    const QString custom = programPath(files::CustomDesignFolder) + fromAnsi(name) + QLatin1Char('/');
    return QFileInfo(custom).isDir() ? custom : standardDesignPath();
}

void useStandardDesignForThisRun() { heldSkinName() = QByteArray("standard"); }

void resetDesignPath() { heldSkinName().reset(); }

QList<QByteArray> missingMapPictures(const TMemIniFile &map, const QString &designFolder)
{
    QList<QByteArray> missing;
    const IniModel &model = map.model();
    for (int s = 0; s < model.sectionCount(); ++s) {
        const QByteArray section = model.sectionName(s);
        // The marker section names no pictures.
        if (equalsIgnoreCase(section, "Backgrounds"))
            continue;
        // Empty values are skipped, and each missing picture is listed once; contains is a linear
        // search over those found so far.
        for (const QByteArray &key : model.keys(section)) {
            const QByteArray picture = map.ReadString(section, key, "");
            if (!picture.isEmpty() && !missing.contains(picture)
                && !QFileInfo(designFolder + fromAnsi(picture)).isFile())
                missing.append(picture);
        }
    }
    return missing;
}

QByteArray GetStyleFontName() { return openStyle()->ReadString("Font", "Name", "Hemi Head 426"); }
QByteArray GetStyleFontFile() { return openStyle()->ReadString("Font", "File", "HEMIHEAD.TTF"); }
int32_t GetStyleFontSize() { return openStyle()->ReadInteger("Font", "Size", 9); }

int32_t GetStyleColor(bool background)
{
    return background ? openStyle()->ReadInteger("Font", "Background", 5592405)
                      : openStyle()->ReadInteger("Font", "Color", 16777215);
}

QByteArray skinSection(QByteArrayView windowName)
{
    // Example: " Start _x" gives the head " Start " and the section "Start"; a name without "_" is
    // used whole.
    const qsizetype cut = windowName.indexOf('_');
    const QByteArrayView head = cut < 0 ? windowName : windowName.first(cut);
    return head.trimmed().toByteArray();
}

QByteArray skinPictureName(QByteArrayView windowName, QByteArrayView controlName, bool hover)
{
    // Before LoadLanguageAndSkin there is no map, and the result is empty. Example: control
    // "Close" with hover looks up the key "CloseOn".
    const TMemIniFile *map = backgroundFile();
    if (!map)
        return {};
    QByteArray key = controlName.toByteArray();
    if (hover)
        key += "On";
    return map->ReadString(skinSection(windowName), key, "");
}

bool isSafeRelativePath(QByteArrayView name)
{
    if (name.isEmpty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.contains(':')) // a drive ("C:") or a stream/device name
        return false;
    qsizetype start = 0;
    // i runs one past the end so that the last segment is checked like the others. Segments are
    // trimmed, so "a/ .. /b" is rejected, while "..a" and an empty segment as in "a//b" pass.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (name.sliced(start, i - start).trimmed() == "..")
                return false;
            start = i + 1;
        }
    }
    return true;
}

} // namespace bvt
