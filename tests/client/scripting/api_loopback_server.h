/*
 * Answers HTTP requests on a background thread, so that a test can drive real transfers without a
 * network. The constructor opens the listening socket, learns its port and then starts the thread.
 * That thread accepts a connection, reads the head and body, records the request, asks the handler
 * for a response and writes it out. The handler therefore runs on the server thread, and state it
 * shares with the test needs its own protection. The destructor raises the stop flag and joins
 * before it closes the remaining sockets.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with a port chosen by the system, for the scripting
// API's posts and downloads. One connection at a time, each closed after its answer; a
// handler may ask to stall, which keeps the connection open without an answer until the
// server stops. Requests are recorded as received.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corva::testing {

class LoopbackServer {
  public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
        // The name must be given in lower case, as the keys are stored. An absent header and an
        // empty one both give an empty string.
        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        // When set, the other fields are ignored.
        bool stall = false;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose; getsockname below reads back the choice.
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0) {
            ::close(listen_);
            // The destructor does not run when a constructor throws, which is why the socket is
            // closed by hand first.
            throw std::runtime_error("bind");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the members are initialised and the port is known. A client may
        // connect earlier: the listen queue holds it until the first accept.
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        // Run and ReadSome look at the flag between polls of 20 ms. The join must come before the
        // loop over stalled_, which has no lock.
        stop_ = true;
        thread_.join();
        for (int fd : stalled_) ::close(fd);
        ::close(listen_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy, so the caller can walk it while the server goes on adding. A request is
    // recorded before it is answered, so a client that has its answer finds its request here.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void Run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            Serve(fd);
        }
    }
    // Reads with a short poll so a stop is never held up by a silent client.
    bool ReadSome(int fd, std::string& buf) {
        // 250 polls of 20 ms give a silent client about 5 seconds. False also stands for a closed
        // connection, a receive error and a stop.
        for (int tries = 0; tries < 250 && !stop_; ++tries) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buf.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    }
    // Takes over the descriptor: it is closed here or, for a stall, kept in stalled_ for the
    // destructor.
    void Serve(int fd) {
        std::string buf;
        size_t end = std::string::npos;
        while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadSome(fd, buf)) {
                ::close(fd);
                return;
            }
        }
        Request req;
        const std::string head = buf.substr(0, end);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t s1 = first.find(' ');
        const size_t s2 = first.find(' ', s1 + 1);
        req.method = first.substr(0, s1);
        // For "POST /up HTTP/1.1" the spaces are at 4 and 8, so the target is the 3 characters
        // from 5: "/up".
        req.target = first.substr(s1 + 1, s2 - s1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            // The last header line has no line break left in head, so it ends at the end of the
            // text, and pos then steps past it and ends the loop.
            if (e == std::string::npos) e = head.size();
            const std::string line = head.substr(pos, e - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::string value = line.substr(colon + 1);
                // A value of nothing but spaces gives npos here, which erases it whole.
                value.erase(0, value.find_first_not_of(' '));
                req.headers[name] = value;
            }
            pos = e + 2;
        }
        const size_t length =
            req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
        // The read that completed the head may have brought part of the body along; end + 4 skips
        // the blank line.
        req.body = buf.substr(end + 4);
        while (req.body.size() < length) {
            // A body cut short is still recorded and answered.
            if (!ReadSome(fd, req.body)) break;
        }
        {
            // The lock is released before the handler runs, so a handler may call requests()
            // itself.
            std::lock_guard lock(mutex_);
            requests_.push_back(req);
        }
        const Response res = handler_(req);
        if (res.stall) {
            stalled_.push_back(fd);
            return;
        }
        const std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " +
                                (res.status < 400 ? "OK" : "Error") +
                                "\r\nContent-Type: " + res.contentType +
                                "\r\nContent-Length: " + std::to_string(res.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + res.body;
        size_t sent = 0;
        while (sent < out.size()) {
            // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // client into an error result instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> stalled_;  // server thread only until the join
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace corva::testing
