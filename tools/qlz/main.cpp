// qlz c [-l 3] IN OUT   compress IN into one level-3 block
// qlz d IN OUT          decompress one level-1 or level-3 block
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/net/quicklz.h"

namespace {

// Returns the exit code for bad arguments, so main can write "return Usage()". Failures while
// reading, decoding or writing give 1 instead.
int Usage() {
    std::fprintf(stderr, "usage: qlz c [-l 3] IN OUT | qlz d IN OUT\n");
    return 2;
}

// An empty file counts as a successful read and leaves data empty.
bool ReadAll(const char* path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Replaces what the file held before. Empty data still creates the file, or empties an existing
// one.
bool WriteAll(const char* path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string mode = args[0];
    args.erase(args.begin());
    // The level is accepted only for "c" and only right after the mode. With "d" the two extra
    // words stay in args, and the count test below answers with the usage text.
    if (mode == "c" && args.size() >= 2 && args[0] == "-l") {
        if (args[1] != "3") {
            std::fprintf(stderr, "qlz: only level 3 is written\n");
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    // Relies on the level option being erased already, so that exactly IN and OUT remain.
    if ((mode != "c" && mode != "d") || args.size() != 2) return Usage();

    std::vector<uint8_t> in;
    if (!ReadAll(args[0].c_str(), in)) {
        std::fprintf(stderr, "qlz: cannot read %s: %s\n", args[0].c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<uint8_t> out;
    if (mode == "c") {
        corva::qlz::Compress(in, out);
    } else {
        std::string error;
        // A file on disk is not a frame: allow any size the header can state.
        if (!corva::qlz::Decompress(in, out, SIZE_MAX, &error)) {
            std::fprintf(stderr, "qlz: %s: bad block: %s\n", args[0].c_str(), error.c_str());
            return 1;
        }
        corva::qlz::BlockInfo info;
        // Trailing bytes are reported but do not change the exit code: a 100-byte input whose
        // header states a block of 90 prints 10. The header is not read for empty input.
        if (!in.empty() && corva::qlz::ReadHeader(in, info) && info.blockSize < in.size())
            std::fprintf(stderr, "qlz: %zu bytes after the block ignored\n",
                         in.size() - info.blockSize);
    }
    if (!WriteAll(args[1].c_str(), out)) {
        std::fprintf(stderr, "qlz: cannot write %s: %s\n", args[1].c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
