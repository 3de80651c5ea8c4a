// Unpack throughput of one 50 MB content package, ours next to Info-ZIP's `unzip -o -q` on
// the same file. The package is made by our packer in a temporary folder.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/content/packages/zip.h"
#include "client/content/packages/zip_archive.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFiles = 200;
constexpr size_t kFileSize = 256 * 1024;  // 200 x 256 KiB = 50 MiB

// Owns the temporary folder: the constructor writes the content files and packs them, the
// destructor removes the lot. The bytes field counts the content before packing, so both
// benchmarks report throughput in unpacked bytes.
struct Package {
    fs::path root;
    std::string path;
    int64_t bytes = 0;

    Package() {
        engine::Log::SetConsoleOutput(false);
        // The process id keeps two runs at the same time out of each other's folder; the removal
        // after it clears what an earlier process with that id may have left.
        root = fs::temp_directory_path() / ("corva-bench-unzip-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path content = root / "content";
        for (const char* sub : {"Lua", "Data", "AssetBundle"})
            fs::create_directories(content / sub);
        // A fixed seed gives the same content on each run. It must not be zero, because the
        // xorshift steps below would then yield zero for ever.
        uint32_t x = 12345;
        std::string data(kFileSize, '\0');
        for (size_t f = 0; f < kFiles; ++f) {
            // Half the files are script-like text, half barely compressible bundle bytes.
            const bool text = f % 2 == 0;
            for (size_t i = 0; i < kFileSize; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // The literal has 30 characters, newline included, so % 30 reaches them all and
                // stays off the terminating zero.
                data[i] = text ? static_cast<char>("local function x() return end\n"[(x >> 8) % 30])
                               : static_cast<char>(x);
            }
            const char* sub = text ? "Lua" : "AssetBundle";
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before ZipAssets reads it.
            std::ofstream(content / sub / ("f" + std::to_string(f) + ".bin"), std::ios::binary)
                .write(data.data(), static_cast<std::streamsize>(data.size()));
            bytes += static_cast<int64_t>(kFileSize);
        }
        const std::string out = (root / "out").string() + "/";
        corva::Zip::ZipAssets(content.string(), out, "bench", int64_t{1} << 40, "");
        path = out + "bench.obb";
    }
    ~Package() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Package& Shared() {
    // Built on the first call and reused after it, so both benchmarks unpack the same file and the
    // packing stays outside their timed loops.
    static Package package;
    return package;
}

void BM_UnzipOurs(benchmark::State& state) {
    auto& p = Shared();
    const std::string target = (p.root / "ours").string() + "/";
    for (auto _ : state) {
        auto archive = corva::packages::ZipReader::Open(p.path);
        const std::string result = corva::Zip::UnZip(*archive, target, {}, {});
        if (result != corva::Zip::kUnzipSucceed) state.SkipWithError(result.c_str());
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BM_UnzipOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_UnzipInfoZip(benchmark::State& state) {
    auto& p = Shared();
    if (std::system("command -v unzip > /dev/null") != 0) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    const std::string target = (p.root / "infozip").string();
    // Exit status 1 is unzip's "warnings only": it notes the packer's leading "/" in names.
    const std::string command = "unzip -o -q '" + p.path + "' -d '" + target + "' 2> /dev/null";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        // WEXITSTATUS has a meaning only after a normal exit, hence the WIFEXITED test first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
// Wall time is needed here: unzip works in a child process, whose CPU time is not this one's.
BENCHMARK(BM_UnzipInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
