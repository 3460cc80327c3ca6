// Run: build/<dir>/bench/idle/bench_idle
// The game's real window (Qt's offscreen platform, its own development server) started on a fresh data
// folder, left on the launch screen until it has settled, then its CPU time over 10 s read from
// /proc/<pid>/stat (all its threads; the server is another process and is not counted).
// Reports `cpu_percent` (of one core) and `vs_goal`, that over the 1 % goal.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr double kSettleSeconds = 8;
constexpr double kMeasureSeconds = 10;
constexpr double kGoalPercent = 1;

// User and system CPU time of a process, in seconds; negative when it is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    if (field.empty() || field[0] == 'Z') return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void IdleWindow(benchmark::State& state) {
    char pattern[] = "/tmp/mirvo-idle-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string data = dir;
    double percent = -1;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string log = data + "/client.log";
            if (std::freopen(log.c_str(), "w", stdout) == nullptr ||
                std::freopen(log.c_str(), "a", stderr) == nullptr)
                _exit(126);
            execl(MIRVO_APP_BINARY, MIRVO_APP_BINARY, "--data-dir", data.c_str(), "--lang", "en",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0) {
            state.SkipWithError("cannot start the game");
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        const double cpu1 = CpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool alive = Alive(pid) && cpu0 >= 0 && cpu1 >= 0;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        if (!alive) {
            state.SkipWithError(
                ("the game stopped before the end; its log: " + data + "/client.log").c_str());
            return;
        }
        percent = 100 * (cpu1 - cpu0) / wall;
    }
    std::error_code ec;
    if (percent >= 0) std::filesystem::remove_all(data, ec);
    state.counters["cpu_percent"] = percent;
    state.counters["vs_goal"] = percent / kGoalPercent;
}

}  // namespace

BENCHMARK(IdleWindow)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
