// gameserver [--port N]
// Listens on 127.0.0.1 (port 0 or none: the system chooses), prints the port, and echoes
// every message back: compressed when it came compressed, chunked when it does not fit one
// frame. Runs until stdin closes or a line "quit" is read.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/gameserver/game_server.h"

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
        } else {
            std::fprintf(stderr, "usage: gameserver [--port N]\n");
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
