// LoadCatalogue against its floor (one read of res/skills.txt into a buffer of its size, then
// unscrambling it) and against two peers reading the same keys from the plain form: Qt's QSettings,
// and inih filling a std::unordered_map of sections and keys. Memory: peak resident growth while
// loading.
#include "SyntheticCatalogue.h"

#include "platform/core/Environment.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ini.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds the same catalogue written twice: the scrambled copy serves LoadCatalogue and the floor,
// and the plain copy serves the inih and QSettings peers. skillsFileBytes is the size of the
// scrambled skills.txt and is the denominator of the per-file ratios.
struct Fixture {
    QTemporaryDir scrambled;
    QTemporaryDir plain;
    qint64 skillsFileBytes = 0;
};

// Builds one fixture per size on first request and keeps it in a static map until the program
// exits. Benchmarks of the same size therefore share the files, and the files are written before
// any timed loop starts.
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

// Returns the kB figure of the first /proc/self/status line that starts with "field:", or -1 if no
// line does. For example, "VmHWM:   52000 kB" gives 52000, because stol skips the spaces and stops
// at " kB".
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
    // LoadCatalogue reads from this folder until the override is reset at the end.
    bvt::setApplicationFolderOverride(f.scrambled.path());
    for (auto _ : state) {
        bvt::catalogue().LoadCatalogue();
        benchmark::DoNotOptimize(bvt::catalogue().rowCount());
    }
    state.counters["file_MB"] = double(f.skillsFileBytes) / 1e6;
    // Read after the loop, so this figure reflects the last load. Clearing afterwards lets the
    // next benchmark start from an empty catalogue.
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
        // The child process loads the catalogue and sends back its growth in peak resident size
        // through the pipe. The parent never loads, so its own catalogue and peak stay unchanged
        // across iterations.
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            malloc_trim(0); // hand memory freed by earlier runs back, so reuse does not hide growth
            const long before = statusKb("VmHWM");
            bvt::catalogue().LoadCatalogue();
            const long peak = statusKb("VmHWM");
            const long grown = peak - before;
            (void)!write(pipeFds[1], &grown, sizeof grown);
            // _exit skips static destructors in the child, so the inherited fixture cache does not
            // delete the parent's temporary folders.
            _exit(0);
        }
        close(pipeFds[1]);
        // Stays -1 if the child writes nothing, which then gives a negative ratio.
        long grown = -1;
        (void)!read(pipeFds[0], &grown, sizeof grown);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        // Converts kB to bytes before dividing: 50000 kB of growth over a 40,000,000-byte file
        // gives 51,200,000 / 40,000,000 = 1.28.
        ratio = double(grown) * 1024.0 / double(f.skillsFileBytes);
    }
    state.counters["peak_over_file"] = ratio;
    bvt::setApplicationFolderOverride({});
}

// One read into a buffer of the file's size, then XorText over all of it, with no parsing at all.
void BM_ReadAndXorFloor(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString path = f.scrambled.path() + "/res/skills.txt";
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
        file.read(bytes.data(), bytes.size());
        bytes = bvt::XorText(std::move(bytes));
        benchmark::DoNotOptimize(bytes.data());
    }
}

// What a C++ developer picking for speed would write: inih over the plain file into hash maps,
// then the same 14 keys per row read out into columns.
using InihSections = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

// emplace keeps the first value when a section repeats a key, and the nonzero return tells inih to
// continue parsing.
int inihEntry(void *user, const char *section, const char *name, const char *value)
{
    (*static_cast<InihSections *>(user))[section].emplace(name, value);
    return 1;
}

void BM_InihPeer(benchmark::State &state)
{
    const int skills = int(state.range(0));
    Fixture &f = fixture(skills);
    const QString path = f.plain.path() + "/res/skills.txt";
    // Lines of any length (descriptions are longer than inih's default buffer).
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = 1 << 20;
    // The row and key names are built once, outside the timed loop, so number-to-string conversion
    // is not counted.
    std::vector<std::string> rowNames, columnNames;
    for (int r = 0; r < skills; ++r)
        rowNames.push_back(std::to_string(r));
    for (int c = 0; c < 14; ++c)
        columnNames.push_back(std::to_string(c));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        InihSections sections;
        ini_parse_string(text.constData(), inihEntry, &sections);
        std::vector<std::vector<std::string>> columns(14);
        for (auto &column : columns)
            column.reserve(size_t(skills));
        for (const std::string &row : rowNames) {
            const auto section = sections.find(row);
            for (size_t c = 0; c < 14; ++c) {
                const std::string *value = nullptr;
                if (section != sections.end()) {
                    const auto key = section->second.find(columnNames[c]);
                    if (key != section->second.end())
                        value = &key->second;
                }
                // A missing section or key yields "None", which is the same default the QSettings
                // peer passes.
                columns[c].push_back(value ? *value : std::string("None"));
            }
        }
        benchmark::DoNotOptimize(columns.data());
    }
}

void BM_QSettingsPeer(benchmark::State &state)
{
    const int skills = int(state.range(0));
    Fixture &f = fixture(skills);
    const QString path = f.plain.path() + "/res/skills.txt";
    // Builds all keys, as "row/column", before timing begins. Summing the sizes of the returned
    // strings keeps the reads from being optimised away.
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
// Runs a single iteration, because each iteration forks a child that loads 100,000 skills.
BENCHMARK(BM_LoadCataloguePeakMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadAndXorFloor)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InihPeer)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QSettingsPeer)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
