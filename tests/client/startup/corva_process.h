#pragma once
// Runs the real corva binary (and the loopback game server) as child processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace corva_test {

inline const std::string kBuild = CORVA_BINARY_DIR;
// The status of a run that was killed for hanging (the killer's own status).
inline constexpr int kKilled = 137;

// The game server as a child process: started on a port the system chooses, stopped by
// closing its input.
class ServerProcess {
  public:
    bool Start() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string path = kBuild + "/tools/gameserver/gameserver";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        if (rc != 0) {
            close(out[0]);
            return false;
        }
        FILE* f = fdopen(out[0], "r");
        std::array<char, 128> line{};
        const bool got = f && std::fgets(line.data(), line.size(), f);
        if (f) std::fclose(f);
        unsigned p = 0;
        if (!got || std::sscanf(line.data(), "listening on 127.0.0.1:%u", &p) != 1) return false;
        port = static_cast<int>(p);
        return true;
    }
    ~ServerProcess() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    int port = 0;

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

struct CorvaRun {
    int status = -1;  // kKilled when the run hung and was killed
    std::string output;
    std::vector<std::string> lines;
};

inline CorvaRun RunCorva(const std::string& args, int killAfterSeconds = 240) {
    CorvaRun r;
    // A run that hangs is killed, so a hang fails the test instead of stalling the suite.
    const std::string cmd = "timeout -s KILL " + std::to_string(killAfterSeconds) + " " + kBuild +
                            "/app/corva " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t at = 0;
    while (at < r.output.size()) {
        const size_t end = r.output.find('\n', at);
        r.lines.push_back(
            r.output.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return r;
}

// Each text appears, in this order (other lines may come between).
inline void ExpectInOrder(const CorvaRun& r, const std::vector<std::string>& texts) {
    size_t line = 0;
    for (const std::string& t : texts) {
        while (line < r.lines.size() && r.lines[line].find(t) == std::string::npos) ++line;
        ASSERT_LT(line, r.lines.size()) << "missing, or out of order: \"" << t << "\"\n"
                                        << r.output;
        ++line;
    }
}

}  // namespace corva_test
