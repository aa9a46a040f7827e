// Skill browsing: filter passes, the grid model, sorting and range highlighting on large catalogues.
#include "BenchTools.h"
#include "SyntheticCatalogue.h"

#include "browsing/core/DetailPane.h"
#include "browsing/core/SkillFilters.h"
#include "browsing/core/SkillGridModel.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Environment.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <numeric>

namespace {

using namespace bvt;
using namespace bvt::bench;

// Loads a synthetic catalogue of the given size into the run's catalogue through a program folder,
// as start-up does. The last size loaded is kept between benchmarks.
void useCatalogue(int skills)
{
    static int loaded = -1;
    if (loaded == skills)
        return;
    QTemporaryDir folder;
    setApplicationFolderOverride(folder.path() + QLatin1Char('/'));
    synthetic::writeCatalogue(folder.path(), synthetic::makeCatalogue(skills));
    writeScrambled(folder.path() + QStringLiteral("/res/languages.txt"),
                   "[Info]\nBVT=1\n[Deutsch]\nFilterClass=Klassenfilter\nFilterType=Typfilter\n"
                   "FilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n");
    writeScrambled(folder.path() + QStringLiteral("/res/backgrounds.txt"), "[Backgrounds]\nHello=1\n");
    LoadLanguageAndSkin();
    catalogue().clear();
    catalogue().LoadCatalogue();
    setApplicationFolderOverride({});
    loaded = skills;
}

const FilterTexts kNoFilter{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};

void runPass(benchmark::State &state, const FilterTexts &boxes)
{
    useCatalogue(int(state.range(0)));
    PassHooks hooks;
    hooks.progress = [](int percent) { benchmark::DoNotOptimize(percent); };
    hooks.abandoned = [] { return false; };
    size_t shown = 0;
    for (auto _ : state) {
        auto rows = passingRows(catalogue(), boxes, hooks);
        shown = rows->size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(shown);
}

void BM_FilterPassByClass(benchmark::State &state)
{
    FilterTexts boxes = kNoFilter;
    boxes.classText = "Klasse3";
    runPass(state, boxes);
}
BENCHMARK(BM_FilterPassByClass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FilterPassUnfiltered(benchmark::State &state) { runPass(state, kNoFilter); }
BENCHMARK(BM_FilterPassUnfiltered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A keystroke in a search box: one pass with the typed text over name and description, beside one
// plain filter pass (by class) over the same catalogue, measured in the same run. The counter
// "vs_filter" is the search pass's time divided by the plain pass's.
const char *const kSearchTexts[] = {"z", "\xE4", "flu", "Xylophon", "sekunden energie"};

// CPU time of this thread: the machine is shared, so wall time would measure the neighbours too.
double plainPassSeconds(const PassHooks &hooks)
{
    FilterTexts boxes = kNoFilter;
    boxes.classText = "Klasse3";
    constexpr int kPasses = 20;
    const double start = cpuSeconds();
    for (int i = 0; i < kPasses; ++i)
        benchmark::DoNotOptimize(passingRows(catalogue(), boxes, hooks));
    return (cpuSeconds() - start) / kPasses;
}

void BM_SearchPass(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    const QByteArray text = kSearchTexts[state.range(1)];
    FilterTexts boxes = kNoFilter;
    boxes.search = fromAnsi(text);
    PassHooks hooks;
    hooks.progress = [](int percent) { benchmark::DoNotOptimize(percent); };
    hooks.abandoned = [] { return false; };
    const double plain = plainPassSeconds(hooks);
    size_t shown = 0;
    double total = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        auto rows = passingRows(catalogue(), boxes, hooks);
        total += cpuSeconds() - start;
        shown = rows->size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(shown);
    state.counters["vs_filter"] = total / double(state.iterations()) / plain;
    state.SetLabel(fromAnsi(text).toStdString());
}
BENCHMARK(BM_SearchPass)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"skills", "text"})
    ->Unit(benchmark::kMillisecond);

void BM_GridModelBuild(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    for (auto _ : state) {
        SkillGridModel model(catalogue());
        model.showAllRows();
        benchmark::DoNotOptimize(model.rows().data());
    }
}
BENCHMARK(BM_GridModelBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every cell's display text once: what copying the whole catalogue into grid cells would cost.
void BM_GridModelAllDisplayTexts(benchmark::State &state)
{
    useCatalogue(int(state.range(0)));
    SkillGridModel model(catalogue());
    model.showAllRows();
    for (auto _ : state) {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < SkillGridModel::kColumns; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
}
BENCHMARK(BM_GridModelAllDisplayTexts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sorting all rows by a grid column, with the collator comparing the sort texts (the model's way)
// or with one collation key per row.
void runSort(benchmark::State &state, CollationMethod method)
{
    useCatalogue(int(state.range(0)));
    std::vector<int> all(size_t(catalogue().rowCount()));
    std::iota(all.begin(), all.end(), 0);
    for (auto _ : state) {
        const std::vector<int> sorted = sortRowsForColumn(catalogue(), all, int(state.range(1)), method);
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_SortByColumnCompare(benchmark::State &state) { runSort(state, CollationMethod::CompareTexts); }
BENCHMARK(BM_SortByColumnCompare)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"skills", "column"})
    ->Unit(benchmark::kMillisecond);

void BM_SortByColumnKeys(benchmark::State &state) { runSort(state, CollationMethod::SortKeys); }
BENCHMARK(BM_SortByColumnKeys)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"skills", "column"})
    ->Unit(benchmark::kMillisecond);

void BM_HighlightRanges(benchmark::State &state)
{
    const QByteArray description = synthetic::makeDescription(2000, 7);
    size_t ranges = 0;
    for (auto _ : state) {
        const auto found = HighlightRanges(QByteArrayView(description));
        ranges = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["ranges"] = double(ranges);
}
BENCHMARK(BM_HighlightRanges)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
