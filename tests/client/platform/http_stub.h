/*
 * Serves canned HTTP replies from a background thread, so look-up code can be tested over a real
 * socket. The constructor binds and listens before it starts the thread, which makes url() usable
 * at once. The thread takes one connection at a time, reads the request head, notes the path and
 * replies. That path is shared with the test's thread and guarded by the mutex. Destruction ends
 * the loop and joins the thread.
 */
#pragma once
// A one-answer-per-connection HTTP server on 127.0.0.1 with a port chosen by the system,
// for the IP look-ups. It answers every request with the configured status and body.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace corva::testing {

class HttpStub {
  public:
    HttpStub(int status, std::string body) : status_(status), body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        // Port 0 let the system choose, so the real port has to be read back.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpStub() {
        // Set before the shutdown that wakes the blocked accept, so the loop finds it when it
        // looks again.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string lastPath() const {
        std::lock_guard lock(mutex_);
        return path_;
    }

  private:
    void Serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[1024];
            // A head may come in several pieces, so reading goes on up to the blank line. A
            // request body is not waited for.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                // For "GET /en?json HTTP/1.1" the spaces are at 3 and 12, so eight characters from
                // 4 are kept: "/en?json".
                size_t a = request.find(' ');
                size_t b = request.find(' ', a + 1);
                if (a != std::string::npos && b != std::string::npos)
                    path_ = request.substr(a + 1, b - a - 1);
            }
            std::string reply = "HTTP/1.1 " + std::to_string(status_) +
                                " X\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\nConnection: close\r\n\r\n" + body_;
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int status_;
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string path_;
    std::thread thread_;
};

}  // namespace corva::testing
