// LoadCatalogue against its floor (reading the file and unscrambling it) and against Qt's QSettings
// reading the same keys from the plain form. Memory: peak resident growth while loading.
#include "SyntheticCatalogue.h"

#include "platform/core/Environment.h"
#include "startup/core/Catalogue.h"
#include "startup/core/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Fixture {
    QTemporaryDir scrambled;
    QTemporaryDir plain;
    qint64 skillsFileBytes = 0;
};

Fixture &fixture(int skills)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[skills];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        const auto texts = bvt::synthetic::makeCatalogue(skills);
        bvt::synthetic::writeCatalogue(slot->scrambled.path(), texts, false);
        bvt::synthetic::writeCatalogue(slot->plain.path(), texts, true);
        slot->skillsFileBytes = QFile(slot->scrambled.path() + "/res/skills.txt").size();
    }
    return *slot;
}

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

void BM_LoadCatalogue(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    bvt::setApplicationFolderOverride(f.scrambled.path());
    for (auto _ : state) {
        bvt::catalogue().LoadCatalogue();
        benchmark::DoNotOptimize(bvt::catalogue().rowCount());
    }
    state.counters["file_MB"] = double(f.skillsFileBytes) / 1e6;
    state.counters["catalogue_MB"] = double(bvt::catalogue().memoryBytes()) / 1e6;
    bvt::catalogue().clear();
    bvt::setApplicationFolderOverride({});
}

// Peak memory while loading, relative to the size of res/skills.txt: measured in a child process,
// whose peak resident size starts at what it shares with the parent at the fork.
void BM_LoadCataloguePeakMemory(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    bvt::setApplicationFolderOverride(f.scrambled.path());
    double ratio = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            malloc_trim(0); // hand memory freed by earlier runs back, so reuse does not hide growth
            const long before = statusKb("VmHWM");
            bvt::catalogue().LoadCatalogue();
            const long peak = statusKb("VmHWM");
            const long grown = peak - before;
            (void)!write(pipeFds[1], &grown, sizeof grown);
            _exit(0);
        }
        close(pipeFds[1]);
        long grown = -1;
        (void)!read(pipeFds[0], &grown, sizeof grown);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        ratio = double(grown) * 1024.0 / double(f.skillsFileBytes);
    }
    state.counters["peak_over_file"] = ratio;
    bvt::setApplicationFolderOverride({});
}

void BM_ReadAndXorFloor(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString path = f.scrambled.path() + "/res/skills.txt";
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = bvt::XorText(file.readAll());
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_QSettingsPeer(benchmark::State &state)
{
    const int skills = int(state.range(0));
    Fixture &f = fixture(skills);
    const QString path = f.plain.path() + "/res/skills.txt";
    QStringList keys;
    for (int r = 0; r < skills; ++r)
        for (int c = 0; c < 14; ++c)
            keys << QString::number(r) + QLatin1Char('/') + QString::number(c);
    for (auto _ : state) {
        QSettings settings(path, QSettings::IniFormat);
        qsizetype total = 0;
        for (const QString &key : keys)
            total += settings.value(key, QStringLiteral("None")).toString().size();
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_LoadCatalogue)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadCataloguePeakMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadAndXorFloor)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QSettingsPeer)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
