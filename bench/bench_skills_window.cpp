// The skill list window on large catalogues: opening it (start sequence with the progress window
// drawn), one filter pass, sorting by each column, the memory the window takes above the catalogue,
// and the cost of one round of servicing events (why the passes service them paced, not per row).
#include "BenchTools.h"
#include "SyntheticCatalogue.h"

#include "browsing/core/SkillGridModel.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/mSkills.h"
#include "platform/core/Environment.h"
#include "platform/gui/Application.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

#include <cstdio>
#include <malloc.h>

namespace {

using namespace bvt;
using namespace bvt::bench;

void writeJpeg(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    image.save(path);
}

QTemporaryDir &programFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// The design pictures of the window, the language texts it shows, and a synthetic catalogue of the
// given size, loaded as start-up loads them. The last size stays loaded between benchmarks.
void useCatalogue(int skills)
{
    static int loaded = -1;
    if (loaded == skills)
        return;
    const QString root = programFolder().path();
    setApplicationFolderOverride(root + QLatin1Char('/'));
    QDir(root).mkpath(QStringLiteral("gfx/design"));
    QDir(root).mkpath(QStringLiteral("res"));
    synthetic::writeCatalogue(root, synthetic::makeCatalogue(skills));
    writeScrambled(
        root + QStringLiteral("/res/languages.txt"),
        "[Info]\nBVT=1\n[Deutsch]\nFilterClass=Klassenfilter\nFilterType=Typfilter\n"
        "FilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\nSkillSource=Quelle\n"
        "SkillDatabase=Fertigkeiten\nLoadingSkilllist=Lade Liste\nFiltering=Filtere\nPleaseWait=Bitte warten\n");
    QByteArray map = "[Backgrounds]\nHello=1\n[Skills]\nImBackground=form.jpg\nImClose=close.jpg\nImBottom=empty.jpg\n";
    writeJpeg(root + QStringLiteral("/gfx/design/form.jpg"), QSize(585, 649));
    writeJpeg(root + QStringLiteral("/gfx/design/close.jpg"), QSize(22, 22));
    writeJpeg(root + QStringLiteral("/gfx/design/empty.jpg"), QSize(64, 64));
    for (int c = 1; c <= 5; ++c) {
        const QByteArray n = QByteArray::number(c);
        map += "BtCol" + n + "=col" + n + ".jpg\nBtCol" + n + "On=col" + n + "_on.jpg\n";
        writeJpeg(root + QStringLiteral("/gfx/design/col%1.jpg").arg(c), QSize(100, 20));
        writeJpeg(root + QStringLiteral("/gfx/design/col%1_on.jpg").arg(c), QSize(100, 20));
    }
    writeScrambled(root + QStringLiteral("/res/backgrounds.txt"), map);
    LoadLanguageAndSkin();
    catalogue().clear();
    catalogue().LoadCatalogue();
    loaded = skills;
}

void closeWindow(TSkills *window)
{
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

constexpr double kMiB = 1024.0 * 1024.0;

// What an open window holds above the catalogue: heap in use (malloc) and resident memory.
void BM_WindowMemory(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    double heapMiB = 0;
    double rssMiB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t heapBefore = heapInUse();
        const long rssBefore = residentKiB();
        TSkills *window = new TSkills;
        processPendingEvents();
        heapMiB = double(heapInUse() - heapBefore) / kMiB;
        rssMiB = double(residentKiB() - rssBefore) / 1024.0;
        closeWindow(window);
    }
    state.counters["heap_MiB"] = heapMiB;
    state.counters["rss_MiB"] = rssMiB;
    state.counters["catalogue_MiB"] = double(catalogue().memoryBytes()) / kMiB;
}
BENCHMARK(BM_WindowMemory)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    for (auto _ : state) {
        TSkills *window = new TSkills;
        state.PauseTiming();
        closeWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One pass through ApplyFilters: unfiltered (every row shown), or by one class.
void BM_FilterPass(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    TSkills *window = new TSkills;
    const bool byClass = state.range(1) != 0;
    const FilterTexts boxes{byClass ? "Klasse3" : "Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    for (auto _ : state) {
        window->filterBoxes()->setTexts(boxes);
        window->ApplyFilters(true);
    }
    state.counters["rows"] = double(window->grid()->rowCount());
    closeWindow(window);
}
BENCHMARK(BM_FilterPass)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"skills", "byClass"})
    ->Unit(benchmark::kMillisecond);

// A keystroke in the search box: the window's whole pass for the typed text (ApplySearch: the rows
// tested, the grid refilled, the count shown), beside the plain filter pass by class of the same
// window in the same run. "vs_filter" is the keystroke's CPU time over the plain pass's.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_SearchKeystroke(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    TSkills *window = new TSkills;
    const FilterTexts plain{"Klasse3", "Typfilter", "Attributfilter", "Kapitelfilter"};
    constexpr int kPlainPasses = 10;
    double start = threadCpuSeconds();
    for (int i = 0; i < kPlainPasses; ++i) {
        window->filterBoxes()->setTexts(plain);
        window->ApplyFilters(false);
    }
    const double plainSeconds = (threadCpuSeconds() - start) / kPlainPasses;

    const char *const texts[] = {"z", "flu", "Xylophon"};
    FilterTexts typed{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    typed.search = QString::fromLatin1(texts[state.range(1)]);
    double total = 0;
    for (auto _ : state) {
        window->filterBoxes()->setTexts(typed);
        start = threadCpuSeconds();
        window->ApplySearch();
        total += threadCpuSeconds() - start;
    }
    state.counters["rows"] = double(window->grid()->passingRowCount());
    state.counters["vs_filter"] = total / double(state.iterations()) / plainSeconds;
    state.SetLabel(texts[state.range(1)]);
    closeWindow(window);
}
BENCHMARK(BM_SearchKeystroke)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->ArgNames({"skills", "text"})
    ->Unit(benchmark::kMillisecond);

// SelectSortColumn with sorting, on all rows in catalogue order.
void BM_SortColumn(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    TSkills *window = new TSkills;
    const int column = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        window->grid()->showAllRows();
        state.ResumeTiming();
        window->SelectSortColumn(column, true);
    }
    closeWindow(window);
}
BENCHMARK(BM_SortColumn)
    ->ArgsProduct({{10000, 100000}, {1, 2, 3, 4, 5}})
    ->ArgNames({"skills", "column"})
    ->Unit(benchmark::kMillisecond);

// One round of servicing events with the window on screen and nothing to do: the cost that
// servicing after every row would add per row.
void BM_ServiceEventsOnce(benchmark::State &state)
{
    useCatalogue(10000);
    TSkills *window = new TSkills;
    for (auto _ : state)
        processPendingEvents();
    closeWindow(window);
}
BENCHMARK(BM_ServiceEventsOnce)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietRaiseWarnings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir appData;
    qputenv("APPDATA", QFile::encodeName(appData.path()));
    Application app(argc, argv);
    seams::setRecording(true); // an error box would wait for a click
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
