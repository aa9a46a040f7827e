// Comparing the previous skill list with the loaded catalogue, side by side with LoadCatalogue of
// the same catalogue in the same run. Each comparison benchmark also loads the catalogue itself a
// few times and reports its own time as a share of that load ("vs_load"), both in CPU time of the
// thread, so that other work on a shared machine does not tilt the ratio.
#include "BenchTools.h"
#include "SyntheticCatalogue.h"

#include "platform/core/Environment.h"
#include "data/Catalogue.h"
#include "data/CatalogueChanges.h"
#include "data/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <time.h>

namespace {

using bvt::bench::cpuSeconds;

enum Variant { FewChanged = 0, AllChanged = 1 };

// The catalogue and two earlier skill lists of it: one with about 1% of the skills changed, removed
// or added, and one in which every skill differs and the rows stand in reverse order.
struct Fixture {
    QTemporaryDir folder;
    QString earlier[2];
};

void writeScrambled(const QString &path, const bvt::IniModel &model)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bvt::scrambledBytes(model));
}

bvt::IniModel earlierList(const QByteArray &plain, int skills, Variant variant)
{
    bvt::IniModel model;
    model.loadPlainText(plain);
    if (variant == AllChanged) {
        bvt::IniModel reversed;
        reversed.writeString("Info", "0", QByteArray::number(skills - 1));
        for (int r = 0; r < skills; ++r) {
            const QByteArray from = QByteArray::number(skills - 1 - r);
            const QByteArray to = QByteArray::number(r);
            for (int c = 0; c < bvt::Catalogue::kColumns; ++c) {
                const QByteArray key = QByteArray::number(c);
                reversed.writeString(to, key, model.readString(from, key, "None"));
            }
            reversed.writeString(to, "6", model.readString(from, "6", "") + " (alt)");
        }
        return reversed;
    }
    for (int r = 0; r < skills; r += 100) {
        const QByteArray row = QByteArray::number(r);
        if (r % 500 == 0)
            model.clearSection(row); // removed since
        else if (r % 300 == 0)
            model.writeString(row, "0", model.readString(row, "0", "") + " alt");
        else
            model.writeString(row, "10", "99");
    }
    for (int extra = 0; extra < skills / 500; ++extra) {
        const QByteArray row = QByteArray::number(skills + extra);
        model.writeString(row, "0", "Entfernt " + row);
        model.writeString(row, "5", QByteArray::number(5000000 + extra));
    }
    model.writeString("Info", "0", QByteArray::number(skills + skills / 500 - 1));
    return model;
}

Fixture &fixture(int skills)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[skills];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        const auto texts = bvt::synthetic::makeCatalogue(skills);
        bvt::synthetic::writeCatalogue(slot->folder.path(), texts, false);
        for (Variant v : {FewChanged, AllChanged}) {
            slot->earlier[v] = slot->folder.path() + QStringLiteral("/res/skills.prev%1.txt").arg(int(v));
            writeScrambled(slot->earlier[v], earlierList(texts.skills, skills, v));
        }
    }
    return *slot;
}

// The mean of three loads of the catalogue; the catalogue stays loaded afterwards.
double loadSeconds()
{
    const double start = cpuSeconds();
    for (int i = 0; i < 3; ++i)
        bvt::catalogue().LoadCatalogue();
    return (cpuSeconds() - start) / 3;
}

void BM_LoadCatalogue(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    bvt::setApplicationFolderOverride(f.folder.path());
    for (auto _ : state) {
        bvt::catalogue().LoadCatalogue();
        benchmark::DoNotOptimize(bvt::catalogue().rowCount());
    }
    bvt::catalogue().clear();
    bvt::setApplicationFolderOverride({});
}

// The comparison alone, with both tables in memory.
void BM_CompareSkillTables(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    bvt::setApplicationFolderOverride(f.folder.path());
    const double load = loadSeconds();
    bvt::Catalogue earlier;
    QString error;
    if (!bvt::loadSkillFile(f.earlier[state.range(1)], false, earlier, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    double total = 0;
    size_t changes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        const bvt::CatalogueComparison result = bvt::compareSkillTables(earlier, bvt::catalogue());
        total += cpuSeconds() - start;
        changes = result.changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
    state.counters["vs_load"] = total / double(state.iterations()) / load;
    bvt::catalogue().clear();
    bvt::setApplicationFolderOverride({});
}

// What opening the changes takes: reading the previous skill list, then comparing.
void BM_ReadPreviousAndCompare(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    bvt::setApplicationFolderOverride(f.folder.path());
    const double load = loadSeconds();
    double total = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        bvt::Catalogue earlier;
        QString error;
        bvt::loadSkillFile(f.earlier[FewChanged], false, earlier, &error);
        const bvt::CatalogueComparison result = bvt::compareSkillTables(earlier, bvt::catalogue());
        total += cpuSeconds() - start;
        benchmark::DoNotOptimize(result.changes.size());
    }
    state.counters["vs_load"] = total / double(state.iterations()) / load;
    bvt::catalogue().clear();
    bvt::setApplicationFolderOverride({});
}

} // namespace

BENCHMARK(BM_LoadCatalogue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompareSkillTables)
    ->Args({10000, FewChanged})
    ->Args({100000, FewChanged})
    ->Args({100000, AllChanged})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadPreviousAndCompare)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
