// Web requests, the asynchronous HTTP client and the interval timer against loopback servers
// started inside the tests.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/web/async_http_client.h"
#include "engine/web/interval_timer.h"
#include "engine/web/web_request.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace engine::web;

namespace {

// 1 MiB, far more than the script handlers' buffers, so those downloads arrive in many pieces.
constexpr size_t kBigSize = 1 << 20;
// Four chunks of 16384 bytes make 65536, so a download held after its first chunk stands at a
// quarter.
constexpr size_t kDripChunk = 16 * 1024;
constexpr size_t kDripChunks = 4;

// Repeatable test data: index 0 gives a, 1 gives h, 2 gives o. The i / 251 term shifts the
// 26-letter cycle as it goes along, so a lost or misplaced piece tends to show in a comparison.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Reads in binary so that no byte is translated. A missing file and an empty one both give an
// empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A gate the test opens; handlers blocked on it return when the server stops.
struct Gate {
    // Guards open and stopping. Both are changed under it before the notify, so a waiter cannot
    // miss the change between its test and its sleep.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool stopping = false;
    std::atomic<int> waiting{0};

    // True when opened, false when the server is stopping or the wait ran out.
    bool Wait(std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m);
        ++waiting;
        // The predicate is tested before sleeping, so a gate that is already open lets the handler
        // straight through.
        bool ok = cv.wait_for(lock, limit, [&] { return open || stopping; });
        --waiting;
        // Stopping wins over open, so a handler does not carry on while the server shuts down.
        return ok && open && !stopping;
    }
    // The gate stays open for later waiters too, until Reset.
    void Open() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    void Stop() {
        std::lock_guard lock(m);
        stopping = true;
        cv.notify_all();
    }
    // Closes the gate for the next test but leaves stopping set: a stopped gate stays stopped.
    // Nobody is woken, since closing gives a waiter nothing to do.
    void Reset() {
        std::lock_guard lock(m);
        open = false;
    }
};

// An HTTP server on its own thread with a fixed set of routes. The constructor returns once it is
// running, and the public gates let a test hold back the slow and drip replies.
class LoopbackServer {
  public:
    LoopbackServer() : big_(Pattern(kBigSize)) {
        // No idle keep-alive connections: stopping would wait for them to time out.
        server_.set_keep_alive_max_count(1);
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_content("hello world", "text/plain");
        });
        // The library answers HEAD requests through GET routes as well, so this route also serves
        // the test that wants the length without the body.
        server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big_, "application/octet-stream");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        // Copies what arrived into reply headers, so a test can check what was really sent and not
        // just what the request object holds.
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
            res.set_header("X-Token-Echo", req.get_header_value("X-Token"));
            res.set_header("X-Method", req.method);
            res.set_content(req.body, "text/plain");
        });
        // Routes are registered per method, so PUT needs its own.
        server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Method", req.method);
            res.set_content(req.body, "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The outcome is ignored: the reply goes out once the gate opens, the server stops or
            // five seconds pass.
            slowGate.Wait();
            res.set_content("late", "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
        });
        // Leads from HTTP to a file URL, which the client is expected to refuse.
        server_.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // Sends the first chunk at once and the rest only after dripGate opens.
        server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            // The full length of 65536 is announced up front, so the client can work out progress
            // while the body is still held back.
            res.set_content_provider(
                kDripChunk * kDripChunks, "application/octet-stream",
                [this](size_t offset, size_t, httplib::DataSink& sink) {
                    // Offset 0 skips the gate; offset 16384 and later ones wait for it. Returning
                    // false breaks off the transfer.
                    if (offset > 0 && !dripGate.Wait()) return false;
                    // Each chunk is filled with its own digit: offset 32768 gives 32768 / 16384 =
                    // 2, so a chunk of "2".
                    std::string chunk(kDripChunk, static_cast<char>('0' + offset / kDripChunk));
                    sink.write(chunk.data(), chunk.size());
                    return true;
                });
        });
        // Binding before the thread starts means the port is known by the time Url is called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening blocks until stop is called, hence the separate thread.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }

    // The gates are released first: a handler still blocked on one would hold up the shutdown for
    // as long as its wait lasts. The join comes before the members that the handlers use are
    // destroyed.
    ~LoopbackServer() {
        slowGate.Stop();
        dripGate.Stop();
        server_.stop();
        thread_.join();
    }

    // The path must begin with a slash, as it directly follows the port.
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    const std::string& big() const { return big_; }

    // Declared ahead of the server, so the gates are destroyed after it.
    Gate slowGate;
    Gate dripGate;

  private:
    std::string big_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Accepts one connection, announces more body than it sends, and hangs up.
class TruncatingServer {
  public:
    TruncatingServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        // The port stays 0, which asks the system for a free one; getsockname below reads back
        // which it chose.
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Listening starts before the thread does, so a client may connect even if accept has not
        // been reached yet.
        listen(fd_, 1);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            // Accept fails when the destructor shuts the socket down before a client came.
            if (c < 0) return;
            std::string request;
            char buf[1024];
            // Reads up to the blank line that ends the request headers. Closing a socket with
            // unread input can reset the connection, and the client might then lose the partial
            // reply.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // Promises 100 bytes and sends 10, so the client sees the connection end 90 bytes
            // early.
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
            // Without MSG_NOSIGNAL, a client that has already gone would raise SIGPIPE and end the
            // test process.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~TruncatingServer() {
        // On Linux the shutdown wakes a thread blocked in accept, which close alone would not do;
        // the join would then wait for ever.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cut"; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port with nobody listening.
int ClosedPort() {
    // Binds to a free port to learn its number and closes the socket without ever listening, so a
    // connection to that port is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// One server is shared by the whole suite, while each test gets an empty folder of its own and
// closed gates.
class WebTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        // TearDown leaves both gates open, so they have to be closed again here before a test
        // relies on them.
        server_->dripGate.Reset();
        server_->slowGate.Reset();
        // The process id and the test name keep runs side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("corva_web_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Let blocked handlers finish so the next test starts clean.
        server_->dripGate.Open();
        server_->slowGate.Open();
        // Delivers completions that are still queued, so they do not turn up in the next test's
        // pump.
        PumpCompletions();
        fs::remove_all(dir_);
    }

    static std::string Url(std::string_view path) { return server_->Url(path); }

    // ASSERT macros need a function returning void. A failure leaves this helper but not the test
    // that called it, so the test's own checks still run.
    static void Run(WebRequest& req) {
        req.SendWebRequest();
        ASSERT_TRUE(WaitForCompletion(req, 10s)) << req.url();
    }

    static std::unique_ptr<LoopbackServer> server_;
    fs::path dir_;
};

std::unique_ptr<LoopbackServer> WebTest::server_;

// A request is driven in two halves: the transfer runs in the background, and its outcome becomes
// visible when the main thread pumps completions.
TEST_F(WebTest, GetCompletesOnlyWhenPumpedAndOnTheCallingThread) {
    auto req = WebRequest::Get(Url("/hello"));
    auto op = req->SendWebRequest();
    std::thread::id callbackThread;
    int calls = 0;
    op->OnCompleted([&](WebRequestAsyncOperation& o) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        EXPECT_EQ(o.webRequest(), req.get());
        EXPECT_TRUE(o.isDone());
    });
    // The transfer finishes on its own thread, but nothing is visible until the pump.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(req->isDone());
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(calls, 0);

    // WaitForCompletion does the pumping, so the callback has already run, on this thread, when it
    // returns.
    ASSERT_TRUE(WaitForCompletion(*req, 10s));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->text(), "hello world");
    // Response headers are found whatever their case: the server sent X-Reply.
    EXPECT_EQ(req->GetResponseHeader("x-reply"), "yes");
    EXPECT_EQ(req->GetResponseHeader("Content-Length"), "11");
    // An absent header reads as an empty string, not as an error.
    EXPECT_EQ(req->GetResponseHeader("X-Absent"), "");
    EXPECT_EQ(req->downloadedBytes(), 11u);
    EXPECT_FLOAT_EQ(req->downloadProgress(), 1.0f);

    // A callback added after the end runs at once.
    op->OnCompleted([&](WebRequestAsyncOperation&) { ++calls; });
    EXPECT_EQ(calls, 2);
}

// The header tells the size the body would have, 1048576, while nothing is downloaded.
TEST_F(WebTest, HeadReportsContentLengthWithoutBody) {
    auto req = WebRequest::Head(Url("/big"));
    Run(*req);
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->GetResponseHeader("Content-Length"), std::to_string(kBigSize));
    EXPECT_EQ(req->downloadedBytes(), 0u);
    EXPECT_EQ(req->text(), "");
}

TEST_F(WebTest, PostFormEncodesFieldsInOrder) {
    auto req = WebRequest::PostForm(Url("/echo"),
                                    {{"b", "1"}, {"a", "x y&z=é"}, {"empty", ""}, {"k~", "*-._"}});
    Run(*req);
    EXPECT_EQ(req->result(), Result::Success);
    // A space becomes a plus, & becomes %26, = becomes %3D, and é becomes its two UTF-8 bytes C3
    // A9. The tilde is escaped, while * - . _ stay as they are. An empty value keeps its equals
    // sign.
    EXPECT_EQ(req->text(), "b=1&a=x+y%26z%3D%C3%A9&empty=&k%7E=*-._");
    EXPECT_EQ(req->GetResponseHeader("X-Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebTest, RawPostSendsBodyHeadersAndReportsUpload) {
    std::string body = "{\"id\":7}";
    auto req = WebRequest::Post(Url("/echo"), body, "application/json");
    req->SetRequestHeader("X-Token", "abc");
    req->SetRequestHeader("x-token", "def");  // replaces, ignoring case
    EXPECT_EQ(req->GetRequestHeader("X-TOKEN"), "def");
    Run(*req);
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->text(), body);
    EXPECT_EQ(req->GetResponseHeader("X-Content-Type"), "application/json");
    EXPECT_EQ(req->GetResponseHeader("X-Token-Echo"), "def");
    // The body is eight bytes long, and all of them count as uploaded once the request has
    // succeeded.
    EXPECT_EQ(req->uploadedBytes(), body.size());
    EXPECT_FLOAT_EQ(req->uploadProgress(), 1.0f);
}

// Uses the general constructor, which takes the method and both handlers, instead of the Get and
// Post helpers.
TEST_F(WebTest, OtherMethodsCarryTheirBody) {
    WebRequest req(Url("/echo"), "PUT", std::make_unique<DownloadHandlerBuffer>(),
                   std::make_unique<UploadHandlerRaw>(std::string_view("payload")));
    Run(req);
    EXPECT_EQ(req.result(), Result::Success);
    EXPECT_EQ(req.GetResponseHeader("X-Method"), "PUT");
    EXPECT_EQ(req.text(), "payload");
}

TEST_F(WebTest, RedirectIsFollowedAndReportsTheFinalResponse) {
    auto req = WebRequest::Get(Url("/redirect"));
    Run(*req);
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "hello world");
    EXPECT_EQ(req->GetResponseHeader("X-Reply"), "yes");
    // Location belonged to the redirect reply. Its absence shows that headers from the earlier hop
    // are dropped and not merged into the final ones.
    EXPECT_EQ(req->GetResponseHeader("Location"), "");
}

// One way to fail and how it must be reported. The URL is a function, so it is built when the case
// runs; a timeout of zero leaves the request's own setting alone.
struct FailureCase {
    const char* name;
    std::function<std::string()> url;
    std::chrono::milliseconds timeout;
    Result result;
    std::string error;  // exact when not empty
};

// A reply with an error status is a ProtocolError. Trouble before a complete reply, from a refused
// connection to an unusable URL, is a ConnectionError.
TEST_F(WebTest, FailuresAreClassified) {
    // Answers a single connection, which is enough for the one case that uses it. It must live
    // until the loop ends.
    TruncatingServer cut;
    int closed = ClosedPort();
    const FailureCase cases[] = {
        {"404", [] { return Url("/missing"); }, 0ms, Result::ProtocolError,
         "HTTP/1.1 404 Not Found"},
        {"refused", [&] { return "http://127.0.0.1:" + std::to_string(closed) + "/"; }, 0ms,
         Result::ConnectionError, ""},
        {"timeout", [] { return Url("/slow"); }, 150ms, Result::ConnectionError, "Request timeout"},
        {"truncated", [&] { return cut.Url(); }, 0ms, Result::ConnectionError, ""},
        {"redirect to file", [] { return Url("/redirect-file"); }, 0ms, Result::ConnectionError,
         ""},
        {"malformed url", [] { return std::string("http://[::1"); }, 0ms, Result::ConnectionError,
         "Invalid URL"},
        {"unsupported scheme", [] { return std::string("gopher://127.0.0.1/"); }, 0ms,
         Result::ConnectionError, "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = WebRequest::Get(c.url());
        // In the timeout case the slow gate is closed and would hold the reply for up to five
        // seconds, so 150 ms runs out first.
        if (c.timeout.count() > 0) req->SetTimeout(c.timeout);
        Run(*req);
        EXPECT_EQ(req->result(), c.result) << req->error();
        EXPECT_FALSE(req->error().empty());
        // Where no exact text is given, some message is still required by the check above.
        if (!c.error.empty()) {
            EXPECT_EQ(req->error(), c.error);
        }
    }
}

// A failed status does not discard the reply: the code and the error page remain readable.
TEST_F(WebTest, ProtocolErrorKeepsTheBodyAndStatus) {
    auto req = WebRequest::Get(Url("/missing"));
    Run(*req);
    EXPECT_EQ(req->responseCode(), 404);
    EXPECT_EQ(req->text(), "nope");
}

TEST_F(WebTest, BufferOverflowIsADataProcessingError) {
    // The buffer takes at most 1000 bytes and the body has 1048576. The limit is expected to
    // appear in the message.
    WebRequest req(Url("/big"), "GET", std::make_unique<DownloadHandlerBuffer>(1000), nullptr);
    Run(req);
    EXPECT_EQ(req.result(), Result::DataProcessingError);
    EXPECT_NE(req.error().find("1000"), std::string::npos) << req.error();
}

TEST_F(WebTest, FileHandlerStreamsIntoNewFolders) {
    // Neither a nor b exists yet, so the handler has to create both folders.
    auto path = dir_ / "a" / "b" / "big.bin";
    WebRequest req(Url("/big"), "GET", std::make_unique<DownloadHandlerFile>(path), nullptr);
    Run(req);
    EXPECT_EQ(req.result(), Result::Success) << req.error();
    // The bytes went to the file, so the request has no data in memory to hand out.
    EXPECT_TRUE(req.data().empty());
    EXPECT_TRUE(req.downloadHandler()->isDone());
    EXPECT_EQ(ReadFile(path), server_->big());
}

TEST_F(WebTest, FileHandlerThatCannotWriteIsADataProcessingError) {
    // A folder already has the target name, so it cannot be opened as a file. The server's reply
    // is fine, which makes this a data error and not a connection error.
    fs::create_directories(dir_ / "taken");
    WebRequest req(Url("/hello"), "GET", std::make_unique<DownloadHandlerFile>(dir_ / "taken"),
                   nullptr);
    Run(req);
    EXPECT_EQ(req.result(), Result::DataProcessingError);
    EXPECT_NE(req.error().find("Cannot open"), std::string::npos) << req.error();
}

TEST_F(WebTest, FileUrlsAreRead) {
    // The temporary stream is destroyed at the end of the statement, so the file is written out
    // and closed before the request reads it.
    std::ofstream(dir_ / "local.txt") << "local bytes";
    auto ok = WebRequest::Get("file://" + (dir_ / "local.txt").string());
    Run(*ok);
    EXPECT_EQ(ok->result(), Result::Success);
    EXPECT_EQ(ok->text(), "local bytes");

    auto missing = WebRequest::Get("file://" + (dir_ / "absent.txt").string());
    Run(*missing);
    // A missing local file counts as a failed connection; there is no HTTP status to report.
    EXPECT_EQ(missing->result(), Result::ConnectionError);
}

// Records what the engine hands a script handler, and checks the main-thread rule.
class RecordingHandler : public DownloadHandlerScript {
  public:
    // The buffer handed to the base class sets the largest piece ReceiveData may be given.
    RecordingHandler(size_t bufferSize, std::thread::id main)
        : DownloadHandlerScript(std::vector<std::byte>(bufferSize)), main_(main) {}

    std::string body;
    // The order of the callbacks, with a run of data pieces kept as one entry.
    std::vector<std::string> events;
    size_t largestPiece = 0;
    bool offMain = false;
    bool dataInBuffer = true;
    // The number of received bytes at which the handler gives up; the default is never reached.
    // With throwInstead set, it throws instead of returning false.
    size_t stopAfter = SIZE_MAX;
    bool throwInstead = false;
    uint64_t length = 0;

  protected:
    bool ReceiveData(std::span<const std::byte> data) override {
        Check();
        if (events.empty() || events.back() != "data") events.push_back("data");
        largestPiece = std::max(largestPiece, data.size());
        // Copied at once, because the span is only a view of the receive buffer.
        body.append(reinterpret_cast<const char*>(data.data()), data.size());
        if (body.size() >= stopAfter) {
            if (throwInstead) throw std::runtime_error("handler broke");
            return false;
        }
        return true;
    }
    void ReceiveContentLength(uint64_t n) override {
        Check();
        length = n;
        events.push_back("length");
    }
    void CompleteContent() override {
        Check();
        events.push_back("complete");
    }
    float GetProgress() const override {
        // Before the length is known there is nothing to divide by, so progress stays at zero.
        return length ? static_cast<float>(body.size()) / static_cast<float>(length) : 0.0f;
    }

  private:
    // Records a call from another thread in a flag, which the test checks after the request has
    // ended.
    void Check() {
        if (std::this_thread::get_id() != main_) offMain = true;
    }
    std::thread::id main_;
};

TEST_F(WebTest, ScriptHandlerGetsPiecesOfItsBufferOnTheMainThread) {
    auto handler = std::make_unique<RecordingHandler>(4096, std::this_thread::get_id());
    // The request takes ownership of the handler, so this pointer is good for as long as req
    // lives.
    auto* h = handler.get();
    WebRequest req(Url("/big"), "GET", std::move(handler), nullptr);
    Run(req);
    EXPECT_EQ(req.result(), Result::Success) << req.error();
    EXPECT_FALSE(h->offMain);
    // The length comes before the first piece and completion after the last, each once.
    EXPECT_EQ(h->events, (std::vector<std::string>{"length", "data", "complete"}));
    EXPECT_EQ(h->length, kBigSize);
    EXPECT_LE(h->largestPiece, 4096u);
    ASSERT_EQ(h->body.size(), server_->big().size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 1 MiB.
    EXPECT_TRUE(h->body == server_->big());
    EXPECT_TRUE(h->isDone());
}

TEST_F(WebTest, ScriptHandlerThatStopsFailsTheRequest) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns false");
        auto handler = std::make_unique<RecordingHandler>(1024, std::this_thread::get_id());
        // Pieces are at most 1024 bytes, so the limit takes at least three: two give no more than
        // 2048, and a third full one makes 3072.
        handler->stopAfter = 3000;
        handler->throwInstead = throws;
        auto* h = handler.get();
        WebRequest req(Url("/big"), "GET", std::move(handler), nullptr);
        Run(req);
        EXPECT_EQ(req.result(), Result::DataProcessingError);
        // An exception's own text becomes the request's error, while returning false gives a fixed
        // message. Either way the handler does not count as done.
        EXPECT_EQ(req.error(),
                  throws ? "handler broke" : "Download handler stopped receiving data");
        EXPECT_LT(h->body.size(), kBigSize);
        EXPECT_FALSE(h->isDone());
    }
}

TEST_F(WebTest, ProgressAbortAndRemoveFileOnAbort) {
    auto path = dir_ / "drip.bin";
    auto handler = std::make_unique<DownloadHandlerFile>(path);
    handler->removeFileOnAbort = true;
    WebRequest req(Url("/drip"), "GET", std::move(handler), nullptr);
    auto op = req.SendWebRequest();
    int calls = 0;
    op->OnCompleted([&](WebRequestAsyncOperation&) { ++calls; });

    // The gate is closed, so the download stops at the first chunk: 16384 of 65536, a progress of
    // 0.25. That makes the checks for a value between 0 and 1 independent of timing.
    ASSERT_TRUE(PumpUntil([&] { return req.downloadedBytes() >= kDripChunk; }, 10s));
    float p = req.downloadProgress();
    EXPECT_GT(p, 0.0f);
    EXPECT_LT(p, 1.0f);
    EXPECT_FLOAT_EQ(op->progress(), p);
    EXPECT_FALSE(req.isDone());

    // Aborting acts at once on the calling thread: the request is done and the partial file is
    // gone before any pump.
    req.Abort();
    EXPECT_TRUE(req.isDone());
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(req.result(), Result::ConnectionError);
    EXPECT_EQ(req.error(), "Request aborted");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(calls, 0);  // callbacks run from the pump
    // Frees the server's handler, so that a late end of the transfer would have the chance to show
    // up below.
    server_->dripGate.Open();
    PumpCompletions();
    EXPECT_EQ(calls, 1);
    // Time for the background side to wind down. The second pump must neither repeat the callback
    // nor change the result.
    std::this_thread::sleep_for(50ms);
    PumpCompletions();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(req.result(), Result::ConnectionError);
}

TEST_F(WebTest, DestroyingARunningRequestRunsNoCallback) {
    auto req = WebRequest::Get(Url("/slow"));
    auto op = req->SendWebRequest();
    bool called = false;
    op->OnCompleted([&](WebRequestAsyncOperation&) { called = true; });
    // The operation outlives its request: it turns done and gives null for the request, so code
    // holding it can tell.
    req.reset();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->webRequest(), nullptr);
    // Lets the server answer a request that no longer exists; neither the reply nor the pump may
    // bring the callback back.
    server_->slowGate.Open();
    std::this_thread::sleep_for(50ms);
    PumpCompletions();
    EXPECT_FALSE(called);
}

TEST_F(WebTest, CallbacksMayDestroyTheirRequest) {
    auto req = WebRequest::Get(Url("/hello"));
    auto op = req->SendWebRequest();
    std::string body;
    op->OnCompleted([&](WebRequestAsyncOperation& o) {
        // The text is copied before the reset, which destroys the request it comes from while the
        // callback is still running.
        body = o.webRequest()->text();
        req.reset();
    });
    // Watches the pointer instead of calling WaitForCompletion, which takes a reference to a
    // request that is gone by then.
    ASSERT_TRUE(PumpUntil([&] { return req == nullptr; }, 10s));
    EXPECT_EQ(body, "hello world");
}

// Wrong arguments throw invalid_argument, and calls at the wrong time throw logic_error.
TEST_F(WebTest, MisuseIsRefused) {
    auto req = WebRequest::Get(Url("/hello"));
    // A line break in the value would end this header and begin another. A space is likewise
    // refused in a header name and in the method.
    EXPECT_THROW(req->SetRequestHeader("X-Bad", "a\r\nInjected: 1"), std::invalid_argument);
    EXPECT_THROW(req->SetRequestHeader("Bad Name", "v"), std::invalid_argument);
    EXPECT_THROW(WebRequest("http://x/", "GE T"), std::invalid_argument);
    req->SendWebRequest();
    // A request is sent once, and its headers are fixed from then on.
    EXPECT_THROW(req->SendWebRequest(), std::logic_error);
    EXPECT_THROW(req->SetRequestHeader("X-Late", "1"), std::logic_error);
    ASSERT_TRUE(WaitForCompletion(*req, 10s));
}

TEST_F(WebTest, CallbackExceptionsGoToTheErrorHandler) {
    std::vector<std::string> errors;
    // The handler is shared by the whole module and refers to the local vector, so it must not
    // stay installed after this test.
    SetErrorHandler([&](std::string_view e) { errors.emplace_back(e); });
    auto req = WebRequest::Get(Url("/hello"));
    auto op = req->SendWebRequest();
    bool second = false;
    op->OnCompleted([](WebRequestAsyncOperation&) { throw std::runtime_error("boom"); });
    op->OnCompleted([&](WebRequestAsyncOperation&) { second = true; });
    ASSERT_TRUE(WaitForCompletion(*req, 10s));
    SetErrorHandler(nullptr);
    // A throwing callback does not keep the ones after it from running.
    EXPECT_TRUE(second);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

// --- asynchronous HTTP client ---

struct ClientRecord {
    // The client reports from another thread, so the handlers write under this lock and signal cv
    // when the completion is in.
    std::mutex m;
    std::condition_variable cv;
    std::vector<DownloadProgress> progress;
    std::optional<DownloadCompletion> completion;
    std::thread::id completionThread;
    bool completionBeforeReturn = false;

    // Must be called before the download starts. The handlers keep a pointer to this record, so it
    // has to stay alive until their last call.
    void Attach(AsyncHttpClient& client) {
        client.SetProgressHandler([this](const DownloadProgress& p) {
            std::lock_guard lock(m);
            progress.push_back(p);
        });
        client.SetCompletedHandler([this](const DownloadCompletion& c) {
            std::lock_guard lock(m);
            completion = c;
            completionThread = std::this_thread::get_id();
            cv.notify_all();
        });
    }
    bool Wait() {
        std::unique_lock lock(m);
        // Gives up after ten seconds. The tests then read the fields without the lock, which
        // relies on the completion being the last report.
        return cv.wait_for(lock, 10s, [&] { return completion.has_value(); });
    }
};

// Unlike WebRequest, this client needs no pump: its handlers run on a thread of its own, while the
// test merely waits.
TEST_F(WebTest, ClientDownloadsIntoAFileWithProgressOnAnotherThread) {
    AsyncHttpClient client;
    ClientRecord rec;
    rec.Attach(client);
    auto path = dir_ / "big.bin";
    client.DownloadFileAsync(Url("/big"), path);
    EXPECT_TRUE(client.isBusy());
    ASSERT_TRUE(rec.Wait());
    // The client is already free when the completion is reported.
    EXPECT_FALSE(client.isBusy());
    EXPECT_FALSE(rec.completion->cancelled);
    EXPECT_EQ(rec.completion->error, "");
    EXPECT_EQ(rec.completion->statusCode, 200);
    EXPECT_NE(rec.completionThread, std::this_thread::get_id());
    EXPECT_EQ(ReadFile(path), server_->big());
    ASSERT_FALSE(rec.progress.empty());
    for (size_t i = 1; i < rec.progress.size(); ++i) {
        // Each report must add bytes, so repeated or reordered ones fail here.
        EXPECT_GT(rec.progress[i].bytesReceived, rec.progress[i - 1].bytesReceived);
    }
    // The last report covers the whole body, 1048576 of 1048576, hence 100 percent.
    EXPECT_EQ(rec.progress.back().bytesReceived, kBigSize);
    EXPECT_EQ(rec.progress.back().totalBytesToReceive, static_cast<int64_t>(kBigSize));
    EXPECT_EQ(rec.progress.back().progressPercentage, 100);
}

// Once a download has started, failures come through the completion and are not thrown. That
// includes a target that cannot be opened.
TEST_F(WebTest, ClientFailuresArriveThroughTheCompletion) {
    struct Case {
        const char* name;
        std::function<std::string()> url;
        std::function<fs::path(const fs::path&)> file;
        // Text the error must contain. An empty string is found in any text, so it asks for
        // nothing beyond failed().
        std::string contains;
    };
    int closed = ClosedPort();
    const Case cases[] = {
        {"404", [] { return Url("/missing"); }, [](const fs::path& d) { return d / "x.tmp"; },
         "404"},
        {"refused", [&] { return "http://127.0.0.1:" + std::to_string(closed) + "/"; },
         [](const fs::path& d) { return d / "x.tmp"; }, ""},
        {"unwritable", [] { return Url("/hello"); }, [](const fs::path& d) { return d; },
         "Cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncHttpClient client;
        ClientRecord rec;
        rec.Attach(client);
        // The unwritable case returns the folder itself, which cannot be opened as a file.
        auto file = c.file(dir_);
        client.DownloadFileAsync(c.url(), file);
        ASSERT_TRUE(rec.Wait());
        EXPECT_FALSE(rec.completion->cancelled);
        EXPECT_TRUE(rec.completion->failed());
        EXPECT_NE(rec.completion->error.find(c.contains), std::string::npos)
            << rec.completion->error;
        EXPECT_NE(rec.completionThread, std::this_thread::get_id());
        if (std::string_view(c.name) == "404") {
            // The message describes the HTTP failure and leaves the local file out.
            EXPECT_EQ(rec.completion->error.find("x.tmp"), std::string::npos);
            EXPECT_EQ(ReadFile(file), "");  // the error page is not written
        }
    }
}

// Three ways to end a download early: cancelled by the caller, silent in the middle of the body,
// and never answered. The gates stay closed throughout, so none of them can finish normally.
TEST_F(WebTest, ClientCancelAndStallTimeout) {
    {
        AsyncHttpClient client;
        ClientRecord rec;
        rec.Attach(client);
        client.DownloadFileAsync(Url("/drip"), dir_ / "c.tmp");
        // PumpUntil serves as a polling loop here; the progress itself comes from the client's
        // thread, hence the lock.
        ASSERT_TRUE(PumpUntil(
            [&] {
                std::lock_guard lock(rec.m);
                return !rec.progress.empty();
            },
            10s));
        client.CancelAsync();
        ASSERT_TRUE(rec.Wait());
        EXPECT_TRUE(rec.completion->cancelled);
        // A cancelled download is marked as such and carries no error text.
        EXPECT_EQ(rec.completion->error, "");
    }
    {
        AsyncHttpClient client;
        // Limits the silence between pieces: the first chunk arrives at once, then nothing follows
        // for 150 ms.
        client.SetReadWriteTimeout(150ms);
        ClientRecord rec;
        rec.Attach(client);
        client.DownloadFileAsync(Url("/drip"), dir_ / "s.tmp");
        ASSERT_TRUE(rec.Wait());
        EXPECT_FALSE(rec.completion->cancelled);
        EXPECT_NE(rec.completion->error.find("Timed out"), std::string::npos)
            << rec.completion->error;
    }
    {
        AsyncHttpClient client;
        // Limits the wait for a reply; the slow route sends nothing at all while its gate is
        // closed.
        client.SetTimeout(150ms);
        ClientRecord rec;
        rec.Attach(client);
        client.DownloadFileAsync(Url("/slow"), dir_ / "r.tmp");
        ASSERT_TRUE(rec.Wait());
        EXPECT_NE(rec.completion->error.find("Timed out"), std::string::npos)
            << rec.completion->error;
    }
}

TEST_F(WebTest, ClientMayBeDestroyedAndRestartedFromItsCompletion) {
    // The hot-update pattern: the completion disposes the client that reported it.
    auto client = std::make_unique<AsyncHttpClient>();
    std::mutex m;
    std::condition_variable cv;
    int completions = 0;
    client->SetCompletedHandler([&](const DownloadCompletion& c) {
        EXPECT_EQ(c.error, "");
        std::lock_guard lock(m);
        ++completions;
        // This runs on the client's own thread, so its destructor must not wait for that thread to
        // end. Holding the lock lets the test see the new count and the empty pointer together.
        client.reset();
        cv.notify_all();
    });
    client->DownloadFileAsync(Url("/hello"), dir_ / "h.tmp");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return completions == 1; }));
    }
    EXPECT_EQ(client, nullptr);

    AsyncHttpClient again;
    ClientRecord rec;
    again.SetCompletedHandler([&](const DownloadCompletion& c) {
        // Not busy any more inside its own completion: a next download may start.
        EXPECT_FALSE(again.isBusy());
        std::lock_guard lock(rec.m);
        rec.completion = c;
        rec.cv.notify_all();
    });
    again.DownloadFileAsync(Url("/hello"), dir_ / "h2.tmp");
    ASSERT_TRUE(rec.Wait());
}

// A bad URL or a call at the wrong time is thrown straight at the caller instead of going through
// the completion.
TEST_F(WebTest, ClientRefusesBadUrlsAndOverlappingDownloads) {
    AsyncHttpClient client;
    EXPECT_THROW(client.DownloadFileAsync("not a url", dir_ / "x"), std::invalid_argument);
    EXPECT_THROW(client.DownloadFileAsync("file:///etc/hostname", dir_ / "x"),
                 std::invalid_argument);
    // Works after the two refusals, so a refused URL does not leave the client busy. The closed
    // gate keeps this download running for the overlap check.
    client.DownloadFileAsync(Url("/slow"), dir_ / "x");
    EXPECT_THROW(client.DownloadFileAsync(Url("/hello"), dir_ / "y"), std::logic_error);
    // Disposing during a download is allowed, and afterwards the client takes no new one, although
    // nothing overlaps any more.
    client.Dispose();
    EXPECT_THROW(client.DownloadFileAsync(Url("/hello"), dir_ / "y"), std::logic_error);
}

// --- interval timer ---

struct TickCounter {
    // Guards the count and the thread id, which the timer writes from another thread.
    std::mutex m;
    std::condition_variable cv;
    int ticks = 0;
    std::thread::id thread;

    // The returned function points back to this counter, so the counter must outlive the timer's
    // last tick.
    std::function<void()> Handler() {
        return [this] {
            std::lock_guard lock(m);
            ++ticks;
            thread = std::this_thread::get_id();
            cv.notify_all();
        };
    }
    // At least n ticks: more may have arrived by the time the waiter wakes.
    bool WaitFor(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 10s, [&] { return ticks >= n; });
    }
    int count() {
        std::lock_guard lock(m);
        return ticks;
    }
};

TEST(IntervalTimerTest, FiresRepeatedlyOnAPoolThreadUntilStopped) {
    TickCounter counter;
    IntervalTimer timer(10ms);
    timer.SetElapsed(counter.Handler());
    // Creating a timer and giving it a handler does not start it.
    EXPECT_FALSE(timer.enabled());
    timer.Start();
    ASSERT_TRUE(counter.WaitFor(3));
    EXPECT_NE(counter.thread, std::this_thread::get_id());
    timer.Stop();
    int stopped = counter.count();
    // Five periods of 10 ms pass without another tick.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(counter.count(), stopped);
}

TEST(IntervalTimerTest, SingleShotAndSelfDetachingHandlersFireOnce) {
    TickCounter once;
    // The false makes it fire once; afterwards it reports itself as not enabled.
    IntervalTimer single(10ms, false);
    single.SetElapsed(once.Handler());
    single.Start();
    ASSERT_TRUE(once.WaitFor(1));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(once.count(), 1);
    EXPECT_FALSE(single.enabled());

    TickCounter detached;
    IntervalTimer repeating(10ms);
    auto tick = detached.Handler();
    repeating.SetElapsed([&, tick] {
        // The handler removes itself before it counts, so the timer has to keep the running
        // function alive until it returns.
        repeating.SetElapsed(nullptr);
        tick();
    });
    repeating.Start();
    ASSERT_TRUE(detached.WaitFor(1));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(detached.count(), 1);
    // Taking the handler away does not stop the timer: it keeps running with nothing to call.
    EXPECT_TRUE(repeating.enabled());
}

TEST(IntervalTimerTest, RestartingPostponesTheTick) {
    TickCounter counter;
    IntervalTimer watchdog(300ms, false);
    watchdog.SetElapsed(counter.Handler());
    watchdog.Start();
    // The restarts go on for 450 ms, longer than the 300 ms interval, so a timer that ignored them
    // would have fired by the end of the loop.
    auto until = std::chrono::steady_clock::now() + 450ms;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        watchdog.Stop();
        watchdog.Start();
    }
    EXPECT_EQ(counter.count(), 0);
    // Left alone after the last restart, the timer runs its full interval and fires.
    ASSERT_TRUE(counter.WaitFor(1));
}

}  // namespace
