#pragma once
// The paths of the program's data files and folders, relative to the program folder. Every file
// that names one of them takes it from here, so a renamed file changes in one place.
#include <QLatin1String>

namespace bvt::files {

// The catalogue lists in res/, as the service's lists are stored.
inline constexpr QLatin1String SkillList{"res/skills.txt"};
inline constexpr QLatin1String ClassList{"res/classes.txt"};
inline constexpr QLatin1String AttributeList{"res/attributes.txt"};
inline constexpr QLatin1String ChapterList{"res/chapters.txt"};
inline constexpr QLatin1String GraphicsList{"res/graphics.txt"};
inline constexpr QLatin1String BackgroundList{"res/backgrounds.txt"};
inline constexpr QLatin1String LanguageList{"res/languages.txt"};
// The skill list as it stood before the last start that replaced it.
inline constexpr QLatin1String PreviousSkillList{"res/skills.prev.txt"};
// The installed versions (FullVersion, ImagVersion, CustomSkins, UpdateInfo).
inline constexpr QLatin1String InstalledVersions{"res/info.txt"};
// The last accepted signed release manifest and its signature.
inline constexpr QLatin1String KeptManifest{"res/release.txt"};
inline constexpr QLatin1String KeptManifestSignature{"res/release.sig"};

// Work files in tmp/.
inline constexpr QLatin1String TempFolder{"tmp"};
// The service's version answer as fetched.
inline constexpr QLatin1String OfferedVersions{"tmp/info.txt"};
// The start-up's version answer while its lists are checked.
inline constexpr QLatin1String StagedAnswer{"tmp/answer.txt"};
// The installed versions that update.exe moves into res/ once the new program is in place.
inline constexpr QLatin1String PendingInstalledVersions{"tmp/installed.txt"};
// A download in progress; it replaces its target only once complete.
inline constexpr QLatin1String DownloadBuffer{"tmp/download.dat"};
// Left-overs of earlier program versions, removed at start.
inline constexpr QLatin1String OldProgramData{"tmp/BVT.dat"};
inline constexpr QLatin1String OldUpdaterData{"tmp/update.dat"};

// Picture folders (with their trailing slash).
inline constexpr QLatin1String SkillPictureFolder{"gfx/skills/"};
inline constexpr QLatin1String StandardDesignFolder{"gfx/design/"};
inline constexpr QLatin1String CustomDesignFolder{"gfx/custom/"};

} // namespace bvt::files
