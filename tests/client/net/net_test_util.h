/*
 * Supplies the network tests with fixture bytes, repeatable sample data and a bounded polling
 * loop. ReadFile loads whole files, such as those under QuicklzDir, while Sample builds its data
 * from a seed, so equal arguments give equal bytes. WaitFor runs its step on the caller's thread,
 * so a test can pump the code it waits for.
 */
#pragma once
// Shared helpers of the network tests: reference blocks, sample data, bounded waits.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace corva::testing {

inline std::filesystem::path QuicklzDir() {
    return std::filesystem::path(CORVA_FIXTURES) / "net" / "quicklz";
}

// A file that cannot be opened gives an empty vector and no error.
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(std::string_view s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

enum class Kind { Random, Zeros, Text, Runs };

inline std::vector<uint8_t> Sample(Kind kind, size_t n, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    static const char* words[] = {"march ", "troop ", "{\"id\":", "city ",
                                  "hero ",  "1234, ", "skill "};
    switch (kind) {
        case Kind::Random:
            for (auto& b : v) b = static_cast<uint8_t>(rng());
            break;
        // The vector starts zero-filled, so there is nothing to write.
        case Kind::Zeros:
            break;
        case Kind::Text: {
            size_t at = 0;
            while (at < n) {
                const char* w = words[rng() % 7];
                // The last word is cut at n, so the result has exactly n bytes.
                for (const char* c = w; *c && at < n; ++c) v[at++] = static_cast<uint8_t>(*c);
            }
            break;
        }
        case Kind::Runs: {
            size_t at = 0;
            while (at < n) {
                const uint8_t b = static_cast<uint8_t>(rng());
                // Runs are 1 to 300 bytes long; the last one stops at n.
                size_t len = 1 + rng() % 300;
                while (len-- && at < n) v[at++] = b;
            }
            break;
        }
    }
    return v;
}

// Polls step() until done() holds or the limit passes; true when done.
inline bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (step) step();
        if (done()) return true;
        // Checked after done(), so even a zero limit gets one step and one test.
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace corva::testing
