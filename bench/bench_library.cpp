// The character library at 10,000 characters (20 skills each, in nested folders): listing the
// folder from nothing beside reading the same bytes with `find … -exec cat {} +`, a search pass
// beside a plain pass over the index, and the window: its first opening and a keystroke in its
// search box.
#include "BenchTools.h"
#include "SyntheticCatalogue.h"

#include "characters/core/CharacterFile.h"
#include "characters/core/CharacterLibrary.h"
#include "characters/core/LibraryFavourites.h"
#include "characters/core/LibraryTable.h"
#include "characters/gui/mLibrary.h"
#include "platform/gui/Application.h"
#include "platform/gui/Seams.h"
#include "platform/core/Environment.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using namespace bvt;
using namespace bvt::bench;

constexpr int kCharacters = 10000;
constexpr int kSkillsPerCharacter = 20;
constexpr int kCatalogueSkills = 2000;

struct Tree {
    QTemporaryDir dir;
    qint64 bytes = 0;
};

// The catalogue of the run and the character tree: 10 folders of 10 subfolders of 100 files.
Tree &tree()
{
    static std::unique_ptr<Tree> made = [] {
        auto t = std::make_unique<Tree>();
        QTemporaryDir program;
        setApplicationFolderOverride(program.path() + QLatin1Char('/'));
        synthetic::writeCatalogue(program.path(), synthetic::makeCatalogue(kCatalogueSkills));
        writeScrambled(program.path() + QStringLiteral("/res/languages.txt"), "[Info]\nBVT=1\n[Deutsch]\n");
        writeScrambled(program.path() + QStringLiteral("/res/backgrounds.txt"), "[Backgrounds]\nHello=1\n");
        LoadLanguageAndSkin();
        catalogue().LoadCatalogue();
        setApplicationFolderOverride({});
        const Catalogue &cat = catalogue();
        for (int i = 0; i < kCharacters; ++i) {
            const QString folder =
                QStringLiteral("%1/Gruppe%2/Teil%3").arg(t->dir.path()).arg(i / 1000).arg(i / 100 % 10);
            QDir().mkpath(folder);
            CharacterData data;
            data.name = "Held " + QByteArray::number(i);
            data.class1 = "Klasse" + QByteArray::number(i % 8);
            data.class2 = "Klasse" + QByteArray::number((i + 3) % 8);
            for (int s = 0; s < kSkillsPerCharacter; ++s)
                data.skills << cat.cell(Catalogue::Name, (i * 37 + s * 101) % cat.rowCount()).toByteArray();
            const QString file = QStringLiteral("%1/held%2.fcd").arg(folder).arg(i);
            writeCharacterFile(file, data);
            t->bytes += QFileInfo(file).size();
        }
        return t;
    }();
    return *made;
}

// `find DIR -name '*.fcd' -exec cat {} +`, wall time in seconds.
double catSeconds()
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"),
               {tree().dir.path(), QStringLiteral("-name"), QStringLiteral("*.fcd"), QStringLiteral("-exec"),
                QStringLiteral("cat"), QStringLiteral("{}"), QStringLiteral("+")});
    find.waitForFinished(-1);
    return double(timer.nsecsElapsed()) * 1e-9;
}

// The index from nothing: a new library scans the tree (the page cache holds the files, as it does
// for files a player works with). "vs_cat" is the scan's wall time over find -exec cat's.
void BM_LibraryListFromNothing(benchmark::State &state)
{
    Tree &t = tree();
    const double cat = catSeconds();
    double total = 0;
    size_t memory = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CharacterLibrary library;
        library.scan(t.dir.path(), catalogue());
        total += double(timer.nsecsElapsed()) * 1e-9;
        memory = library.memoryBytes();
        benchmark::DoNotOptimize(library.entries().size());
    }
    state.counters["cat_ms"] = cat * 1000;
    state.counters["vs_cat"] = total / double(state.iterations()) / cat;
    state.counters["file_MB"] = double(t.bytes) / 1e6;
    state.counters["index_vs_files"] = double(memory) / double(t.bytes);
}
BENCHMARK(BM_LibraryListFromNothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

const char *const kSearchTexts[] = {"h", "held 42", "klasse:klasse3", "klasse:klasse3 attribut:attribut3 elite",
                                    "xylophon"};

// A keystroke: one search pass over the index; "vs_plain" divides it by a plain pass that only
// touches every entry's name.
void BM_LibrarySearchKeystroke(benchmark::State &state)
{
    Tree &t = tree();
    static CharacterLibrary library;
    if (library.entries().empty())
        library.scan(t.dir.path(), catalogue());
    const QString text = QString::fromLatin1(kSearchTexts[state.range(0)]);
    constexpr int kPlainPasses = 50;
    const double plainStart = cpuSeconds();
    for (int p = 0; p < kPlainPasses; ++p) {
        qsizetype sum = 0;
        for (const LibraryEntry &e : library.entries())
            sum += e.name.size() + e.eliteCount;
        benchmark::DoNotOptimize(sum);
    }
    const double plain = (cpuSeconds() - plainStart) / kPlainPasses;
    double total = 0;
    size_t shown = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        const std::vector<int> rows = librarySearch(library, LibrarySearch(text, catalogue()));
        total += cpuSeconds() - start;
        shown = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(shown);
    state.counters["vs_plain"] = total / double(state.iterations()) / plain;
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_LibrarySearchKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The window "Charaktere" opened on the tree: index, list, folders and watches, as a user's first
// open of the window does (wall time).
void BM_LibraryWindowOpen(benchmark::State &state)
{
    Tree &t = tree();
    chooseCharacterFolder(t.dir.path());
    size_t rows = 0;
    for (auto _ : state) {
        auto *window = new TLibrary;
        rows = size_t(window->table()->rowCount());
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LibraryWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A keystroke in the window's search box: the search, the list refilled in its sort order, the
// count shown. "vs_empty" divides it by the same with the box emptied (every row listed).
void BM_LibraryWindowKeystroke(benchmark::State &state)
{
    Tree &t = tree();
    chooseCharacterFolder(t.dir.path());
    auto *window = new TLibrary;
    constexpr int kEmptyPasses = 10;
    double start = cpuSeconds();
    for (int i = 0; i < kEmptyPasses; ++i) {
        window->EdSearch->setText(QStringLiteral("x"));
        window->EdSearch->clear();
    }
    const double empty = (cpuSeconds() - start) / (2 * kEmptyPasses);
    const QString text = QString::fromLatin1(kSearchTexts[state.range(0)]);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->EdSearch->blockSignals(true);
        window->EdSearch->clear();
        window->EdSearch->blockSignals(false);
        state.ResumeTiming();
        start = cpuSeconds();
        window->EdSearch->setText(text);
        total += cpuSeconds() - start;
    }
    state.counters["rows"] = double(window->table()->rowCount());
    state.counters["vs_empty"] = total / double(state.iterations()) / empty;
    state.SetLabel(text.toStdString());
    delete window;
}
BENCHMARK(BM_LibraryWindowKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietRaiseWarnings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir appData;
    qputenv("APPDATA", QFile::encodeName(appData.path()));
    // Where bvt.ini goes, so that the window finds the character folder there.
    QDir(appData.path()).mkpath(QStringLiteral("felsgrund/BVT"));
    Application app(argc, argv);
    seams::setRecording(true); // an error box would wait for a click
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
