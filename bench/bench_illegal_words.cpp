// The banned-word filter on a generated 1 MB text (ASCII, CJK and emoji) with a 10,000-word
// list, side by side with `grep -F -c -f LIST TEXT` on the same files in the same run.
// Ours: masking (UTF-8 in, UTF-16 scan, UTF-8 out) and presence per line, without the list
// compile, which is measured on its own. grep: the whole process, its own list compile
// included. The figure that counts is `ratio_vs_grep` (our MB/s over grep's; 1 or more).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/ui/illegal_words.h"
#include "support/generated_words.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using corva::ui::IllegalWords;

struct Data {
    corva::testing::GeneratedWords g;
    fs::path dir;
    std::vector<std::u16string> words;
    IllegalWords::_IllegalWords matcher;
    Data() {
        g = corva::testing::GeneratedWords::Make(10000, 1 << 20, 20251227);
        dir = fs::temp_directory_path() / ("corva_bench_words_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "list.txt", std::ios::binary) << g.listFile;
        std::ofstream(dir / "text.txt", std::ios::binary) << g.text;
        words = IllegalWords::ReadWordList(g.listFile);
        matcher.SetKeywords(words);
    }
    ~Data() { fs::remove_all(dir); }
};

Data& D() {
    static Data d;
    return d;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One whole grep process over the files; its exit status 0 or 1 (matches or none).
bool RunGrep(const Data& d) {
    const std::string list = (d.dir / "list.txt").string(), text = (d.dir / "text.txt").string();
    const char* argv[] = {"grep", "-F", "-c", "-f", list.c_str(), text.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, "grep", &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

std::string MaskUtf8(const Data& d, const std::string& text) {
    std::string out;
    return d.matcher.ReplaceUtf8(text, u'*', true, out) ? out : text;
}

// Ours and grep, each timed over the same files in every iteration.
void BM_MaskVsGrep(benchmark::State& state) {
    Data& d = D();
    const double mb = static_cast<double>(d.g.text.size()) / 1e6;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::string masked = MaskUtf8(d, d.g.text);
        benchmark::DoNotOptimize(masked);
        auto t1 = std::chrono::steady_clock::now();
        if (!RunGrep(d)) {
            state.SkipWithError("grep could not run");
            return;
        }
        auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = mb * n / ours;
    state.counters["grep_MBps"] = mb * n / theirs;
    state.counters["ratio_vs_grep"] = theirs / ours;
}
BENCHMARK(BM_MaskVsGrep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ContainsAnyPerLineVsGrep(benchmark::State& state) {
    Data& d = D();
    std::vector<std::string> lines;
    std::istringstream in(d.g.text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const double mb = static_cast<double>(d.g.text.size()) / 1e6;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int hits = 0;
        for (const auto& l : lines) hits += d.matcher.ContainsAnyUtf8(l) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        auto t1 = std::chrono::steady_clock::now();
        if (!RunGrep(d)) {
            state.SkipWithError("grep could not run");
            return;
        }
        auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = mb * n / ours;
    state.counters["grep_MBps"] = mb * n / theirs;
    state.counters["ratio_vs_grep"] = theirs / ours;
}
BENCHMARK(BM_ContainsAnyPerLineVsGrep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The list compile alone (on the worker in the game), with the automaton's size.
void BM_CompileList(benchmark::State& state) {
    Data& d = D();
    for (auto _ : state) {
        IllegalWords::_IllegalWords m;
        m.SetKeywords(d.words);
        benchmark::DoNotOptimize(m);
        state.counters["states"] = static_cast<double>(m.stateCount());
        state.counters["edges"] = static_cast<double>(m.edgeCount());
    }
}
BENCHMARK(BM_CompileList)->Unit(benchmark::kMillisecond);

// One keystroke-length text (about 200 units), the cost a field pays per change.
void BM_MaskKeystroke(benchmark::State& state) {
    Data& d = D();
    const std::string text = d.g.text.substr(0, 600);
    for (auto _ : state) benchmark::DoNotOptimize(MaskUtf8(d, text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskKeystroke);

}  // namespace
