// gameserver [--port N]
// Listens on 127.0.0.1 (port 0 or none: the system chooses), prints the port, and answers:
//   op 1003 with a body of N in decimal digits (0 to 8 MiB): N bytes that do not compress,
//           always as one chunked message with op 1003; a bad count gets op 1004 with the
//           reason, and a line on stderr;
//   any other op: echoed back, compressed when it came compressed, chunked when it does
//           not fit one frame.
// Runs until stdin closes or a line "quit" is read.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/gameserver/game_server.h"

namespace {

const char kUsage[] =
    "usage: gameserver [--port N]\n"
    "Listens on 127.0.0.1:N (0 or none: the system chooses) and prints\n"
    "\"listening on 127.0.0.1:PORT\". Stops when stdin closes or reads a line \"quit\".\n"
    "Answers:\n"
    "  op 1003  body: a byte count N in decimal digits, 0 to 8388608; answered with N bytes\n"
    "           that do not compress, as one chunked message (ops 13, 14..., 15) with op 1003;\n"
    "           a bad count is answered with op 1004 carrying the reason\n"
    "  other    echoed back: compressed when it came compressed, chunked when it does not\n"
    "           fit one frame\n";

}  // namespace

int main(int argc, char** argv) {
    unsigned long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || port > 65535) {
                std::fprintf(stderr, "gameserver: bad port %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    corva::gameserver::GameServer server;
    const uint16_t bound = server.Start(static_cast<uint16_t>(port));
    if (bound == 0) {
        std::fprintf(stderr, "gameserver: cannot listen on 127.0.0.1:%lu\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", bound);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    server.Stop();
    return 0;
}
