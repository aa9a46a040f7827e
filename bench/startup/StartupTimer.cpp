// Start-up benchmark: starts programs on the X server of DISPLAY and measures the time from the
// start of the process to the mapping of its window with a given caption, watched on the root
// window (no window manager runs, so every top-level window is a child of the root). The programs
// take turns, one start each per round, and the order turns round from round to round, so that
// a change of the machine's load falls on all alike.
//
//   startup_timer ROUNDS CAPTION -- PROGRAM [ARGS...] [-- CAPTION -- PROGRAM [ARGS...]]...
//
// Prints every time and, per program, median, quartiles, minimum and maximum, then the ratio of
// the first program's median to each other's. Each program is killed once its window shows; the
// entries it leaves in XDG_RUNTIME_DIR (an instance lock, a socket) are removed before the next
// start, as a program that ends normally removes them itself.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string caption;
    std::vector<std::string> argv;
    std::vector<double> ms;
    std::vector<double> cpuMs;
};

struct Start {
    double ms;    // from the start of the process to the mapping of its window
    double cpuMs; // CPU time its threads had used by then
};

std::string windowName(xcb_connection_t *x, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(x, cookie, nullptr);
    if (!reply)
        return {};
    std::string name(static_cast<const char *>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// CPU time of the process's running threads (a thread that has ended is no longer counted).
double cpuMsOf(pid_t pid)
{
    double ns = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        double onCpu = 0;
        if (stat >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

// A killed program's lock would make the next start clear it away first: a path no user's start takes.
void emptyRuntimeFolder()
{
    const char *folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || !*folder)
        return;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
}

// Milliseconds from the start of the program to the mapping of its window; nothing when it does
// not show within the time or the program ends first.
std::optional<Start> timeStart(xcb_connection_t *x, const Program &program, int timeoutMs)
{
    emptyRuntimeFolder();
    // Events of earlier runs are dropped.
    while (xcb_generic_event_t *old = xcb_poll_for_event(x))
        std::free(old);

    std::vector<char *> argv;
    for (const std::string &a : program.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        return std::nullopt;
    }

    std::optional<Start> result;
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (!result && Clock::now() < deadline) {
        xcb_generic_event_t *event = xcb_poll_for_event(x);
        if (!event) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "%s ended before its window showed\n", argv[0]);
                return std::nullopt;
            }
            poll(&fd, 1, 5);
            continue;
        }
        const Clock::time_point seen = Clock::now();
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (windowName(x, map->window) == program.caption)
                result = Start{std::chrono::duration<double, std::milli>(seen - start).count(), cpuMsOf(pid)};
        }
        std::free(event);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

bool parse(int argc, char **argv, int *rounds, std::vector<Program> *programs)
{
    if (argc < 5)
        return false;
    *rounds = std::atoi(argv[1]);
    int i = 2;
    while (i < argc) {
        if (i + 2 >= argc || std::string(argv[i + 1]) != "--")
            return false;
        Program p;
        p.caption = argv[i];
        for (i += 2; i < argc && std::string(argv[i]) != "--"; ++i)
            p.argv.push_back(argv[i]);
        if (p.argv.empty())
            return false;
        if (i < argc)
            ++i;
        programs->push_back(std::move(p));
    }
    return *rounds > 0 && !programs->empty();
}

std::string label(const Program &p)
{
    std::string text = p.argv[0].substr(p.argv[0].rfind('/') + 1);
    for (size_t i = 1; i < p.argv.size(); ++i)
        text += " " + p.argv[i];
    return text;
}

void report(const char *what, const std::string &name, const std::vector<double> &ms)
{
    std::printf("%-5s %-24s median %7.1f ms  quartiles %7.1f .. %7.1f  min %7.1f  max %7.1f  (%zu starts)\n", what,
                name.c_str(), quantile(ms, 0.5), quantile(ms, 0.25), quantile(ms, 0.75),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), ms.size());
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 0;
    std::vector<Program> programs;
    if (!parse(argc, argv, &rounds, &programs)) {
        std::fprintf(stderr, "usage: %s ROUNDS CAPTION -- PROGRAM [ARGS...] [-- CAPTION -- PROGRAM [ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "cannot connect to the X server of DISPLAY\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("machine: %ld cores, load average before: %s\n", cores, loadAverage().c_str());
    const size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            Program &p = programs[(size_t(round) + k) % count];
            const std::optional<Start> started = timeStart(x, p, 30000);
            if (!started)
                return 1;
            p.ms.push_back(started->ms);
            p.cpuMs.push_back(started->cpuMs);
            std::printf("round %2d  %-24s %7.1f ms  (CPU %5.1f ms)\n", round + 1, label(p).c_str(), started->ms,
                        started->cpuMs);
            std::fflush(stdout);
            usleep(100000);
        }
    }
    std::printf("machine: load average after: %s\n", loadAverage().c_str());
    for (const Program &p : programs)
        report("wall", label(p), p.ms);
    for (const Program &p : programs)
        report("CPU", label(p), p.cpuMs);
    for (size_t k = 1; k < count; ++k)
        std::printf("ratio of the medians, %s / %s: wall %.2f, CPU %.2f\n", label(programs[0]).c_str(),
                    label(programs[k]).c_str(), quantile(programs[0].ms, 0.5) / quantile(programs[k].ms, 0.5),
                    quantile(programs[0].cpuMs, 0.5) / quantile(programs[k].cpuMs, 0.5));
    xcb_disconnect(x);
    return 0;
}
