// Form posts and picture uploads against loopback HTTP and HTTPS servers started by each
// test, and the upload signature checked against an independent signer.

#include "client/net/http_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <memory>

#include "client/core/core_fixture.h"
#include "client/core/type_name.h"
#include "engine/render/texture2d.h"
#include "net_test_util.h"

namespace corva {
namespace {

using namespace std::chrono_literals;

std::string Tls(const char* name) {
    return std::string(CORVA_FIXTURES) + "/net/tls/" + name;
}

struct Seen {
    std::string method, target, version, contentType, body, path;
};

class HttpRequestTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        HttpRequest::postTimeout = 5000ms;
        HttpRequest::postReadWriteTimeout = 5000ms;
        HttpRequest::caFile.clear();
    }
    void TearDown() override {
        release();
        for (auto& s : servers) s->stop();
        for (auto& t : threads) t.join();
        HttpRequest::caFile.clear();
        CoreTest::TearDown();
    }
    // Starts a server whose handler answers every POST; returns its port.
    int Serve(httplib::Server& server,
              std::function<void(const httplib::Request&, httplib::Response&)> answer) {
        server.Post(".*", [this, answer](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                seen.push_back({req.method, req.target, req.version,
                                req.get_header_value("Content-Type"), req.body, req.path});
            }
            answer(req, res);
        });
        // One request per connection, so stopping never waits out a kept-alive one.
        server.set_keep_alive_max_count(1);
        const int port = server.bind_to_any_port("127.0.0.1");
        threads.emplace_back([&server] { server.listen_after_bind(); });
        testing::WaitFor([&server] { return server.is_running(); });
        return port;
    }
    int Plain(std::function<void(const httplib::Request&, httplib::Response&)> answer) {
        servers.push_back(std::make_unique<httplib::Server>());
        return Serve(*servers.back(), std::move(answer));
    }
    int Secure(std::function<void(const httplib::Request&, httplib::Response&)> answer) {
        servers.push_back(std::make_unique<httplib::SSLServer>(Tls("server.pem").c_str(),
                                                               Tls("server.key").c_str()));
        return Serve(*servers.back(), std::move(answer));
    }
    // Pumps the late step's queue until the answer came.
    bool Pump(const std::function<bool()>& done) {
        return testing::WaitFor(done, [] { MainThreadActionQueue::Process(); });
    }
    Seen Last() {
        std::lock_guard lock(mutex);
        return seen.back();
    }

    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::vector<Seen> seen;
    // Lets a stalling handler go.
    std::mutex stallMutex;
    std::condition_variable stallCv;
    bool released = false;
    void release() {
        std::lock_guard lock(stallMutex);
        released = true;
        stallCv.notify_all();
    }
};

TEST_F(HttpRequestTest, PostCarriesParametersInTheQueryAndLogsNoSecrets) {
    const int port = Plain([](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/login";
    std::vector<std::string> answers;
    HttpRequest::Post(url, "token=s3cret&a=1",
                      [&](std::string t) { answers.push_back(std::move(t)); });
    EXPECT_EQ(answers, (std::vector<std::string>{"pong"}));
    const Seen s = Last();
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.target, "/api/login?token=s3cret&a=1");
    EXPECT_EQ(s.contentType, "application/x-www-form-urlencoded");
    EXPECT_TRUE(s.body.empty());
    EXPECT_EQ(s.version, "HTTP/1.1");
    EXPECT_TRUE(log.Contains("Post:" + url));
    EXPECT_FALSE(log.Contains("s3cret"));

    HttpRequest::Post(url, "", {});  // no callback: sent, nothing called
    EXPECT_EQ(Last().target, "/api/login?");
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(HttpRequestTest, FailuresGiveTheErrorRecord) {
    const int port = Plain([this](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/stall") {
            std::unique_lock lock(stallMutex);
            stallCv.wait_for(lock, 10s, [&] { return released; });
        }
        res.status = 500;
        res.set_content("secret error page", "text/html");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string answer;
    HttpRequest::Post(base + "/fail", "", [&](std::string t) { answer = std::move(t); });
    EXPECT_EQ(answer, "{\"respCode\":-1,\"msg\":\"HTTP 500 Internal Server Error\"}");
    EXPECT_TRUE(log.Contains("ProtocolError"));

    HttpRequest::postTimeout = 200ms;
    HttpRequest::Post(base + "/stall", "", [&](std::string t) { answer = std::move(t); });
    release();
    EXPECT_EQ(answer.rfind("{\"respCode\":-1,\"msg\":\"", 0), 0u) << answer;
    EXPECT_TRUE(log.Contains("Timeout"));

    // A URL that cannot be fetched still answers, never "{}" or "".
    HttpRequest::Post("ftp://127.0.0.1/x", "", [&](std::string t) { answer = std::move(t); });
    EXPECT_EQ(answer.rfind("{\"respCode\":-1,\"msg\":\"", 0), 0u) << answer;

    EXPECT_EQ((HttpRequest::HttpException{-1, "a \"q\" \\ \n\x01"}.ToJson()),
              "{\"respCode\":-1,\"msg\":\"a \\\"q\\\" \\\\ \\n\\u0001\"}");
}

TEST_F(HttpRequestTest, PostAsyncAnswersInALaterLateStep) {
    const int port = Plain([](const httplib::Request&, httplib::Response& res) {
        res.set_content("later", "text/plain");
    });
    std::vector<std::string> answers;
    HttpRequest::PostAsync("http://127.0.0.1:" + std::to_string(port) + "/a", "x=1",
                           [&](std::string t) { answers.push_back(std::move(t)); });
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(testing::WaitFor([&] { return MainThreadActionQueue::Count() == 1; }));
    EXPECT_TRUE(answers.empty());  // queued, not run, until the late step
    MainThreadActionQueue::Process();
    EXPECT_EQ(answers, (std::vector<std::string>{"later"}));

    HttpRequest::PostAsync("not a url at all", "",
                           [&](std::string t) { answers.push_back(std::move(t)); });
    ASSERT_TRUE(Pump([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].rfind("{\"respCode\":-1,", 0), 0u);
}

TEST_F(HttpRequestTest, HttpsUsesHttp10AndVerifiesThePeer) {
    const int port = Secure([](const httplib::Request&, httplib::Response& res) {
        res.set_content("tls", "text/plain");
    });
    const std::string url = "HTTPS://127.0.0.1:" + std::to_string(port) + "/t";
    EXPECT_TRUE(HttpRequest::UsesHttp10(url));
    EXPECT_FALSE(HttpRequest::UsesHttp10("http://x"));
    std::string answer;
    HttpRequest::Post(url, "", [&](std::string t) { answer = std::move(t); });
    EXPECT_EQ(answer.rfind("{\"respCode\":-1,", 0), 0u)
        << "an unknown CA must be refused: " << answer;
    HttpRequest::caFile = Tls("ca.pem");
    HttpRequest::Post(url, "", [&](std::string t) { answer = std::move(t); });
    EXPECT_EQ(answer, "tls");
    EXPECT_EQ(Last().version, "HTTP/1.0");
}

TEST_F(HttpRequestTest, TextureMd5) {
    EXPECT_EQ(HttpRequest::Md5Hex(testing::Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    engine::Texture2D a(4, 3), b(4, 3);
    a.SetPixel(1, 1, engine::Color32{200, 10, 10, 255});
    b.SetPixel(1, 1, engine::Color32{200, 10, 10, 255});
    const std::string hash = HttpRequest::GetTextureMD5(&a);
    EXPECT_EQ(hash.size(), 32u);
    EXPECT_EQ(hash, HttpRequest::GetTextureMD5(&b));
    std::string upper = hash;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(HttpRequest::VerifyMd5Hash(&a, upper));
    b.SetPixel(0, 0, engine::Color32{1, 2, 3, 4});
    EXPECT_FALSE(HttpRequest::VerifyMd5Hash(&b, hash));
    EXPECT_THROW(HttpRequest::GetTextureMD5(nullptr), std::invalid_argument);
}

TEST_F(HttpRequestTest, SigningDatesAndKeys) {
    const auto s =
        HttpRequest::SignS3Post("bkt", "pics/a.png", "0", "AKID", "0011aabb", "eu-west-1");
    EXPECT_EQ(s.credential, "AKID/19700101/eu-west-1/s3/aws4_request");
    EXPECT_EQ(s.amzDate, "19700101T000000Z");
    EXPECT_EQ(s.expiration, "1970-01-02T12:00:00.000Z");
    EXPECT_EQ(s.signature.size(), 64u);
    EXPECT_EQ(HttpRequest::SignS3Post("bkt", "pics/a.png", "0", "AKID", "00 11 aa bb", "eu-west-1")
                  .signature,
              s.signature);
    EXPECT_THROW(HttpRequest::SignS3Post("b", "k", "0", "A", "0g", "r"), std::invalid_argument);
    EXPECT_THROW(HttpRequest::SignS3Post("b", "k", "0", "A", "abc", "r"), std::invalid_argument);
    EXPECT_THROW(HttpRequest::SignS3Post("b", "k", "12x", "A", "00", "r"), std::invalid_argument);
    // A quote in a name cannot break the policy document.
    const auto q = HttpRequest::SignS3Post("b", "a\"b.png", "0", "A", "00", "r");
    EXPECT_NE(q.policy.find("a\\\"b.png"), std::string::npos);
}

TEST_F(HttpRequestTest, SignatureMatchesAnIndependentSigner) {
    // The server derives the date key from its secret; Python derives it here, then checks
    // our signature and policy with its own hmac and hashlib.
    const std::string script = std::string(CORVA_FIXTURES) + "/net/sigv4_check.py";
    auto run = [](const std::string& cmd) {
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
        return out;
    };
    std::string dateKey =
        run("python3 '" + script +
            "' datekey wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY 20151229 us-east-1");
    while (!dateKey.empty() && std::isspace(static_cast<unsigned char>(dateKey.back())))
        dateKey.pop_back();
    ASSERT_EQ(dateKey.size(), 64u) << dateKey;
    const auto s = HttpRequest::SignS3Post("sigv4examplebucket", "user/user1/pic.png", "1451347200",
                                           "AKIAIOSFODNN7EXAMPLE", dateKey, "us-east-1");
    EXPECT_EQ(s.amzDate, "20151229T000000Z");
    const std::string verdict = run("python3 '" + script + "' verify " + dateKey + " us-east-1 " +
                                    s.policyBase64 + " " + s.signature);
    EXPECT_EQ(verdict, "ok\n");
}

TEST_F(HttpRequestTest, PostResponseDocuments) {
    struct Case {
        const char* xml;
        bool ok;
        const char* location;
        const char* key;
    } cases[] = {
        {"<?xml "
         "version=\"1.0\"?>\n<PostResponse><Location>https://b/k</Location><Bucket>b</"
         "Bucket><Key>k</Key>"
         "<ETag>\"e\"</ETag></PostResponse>",
         true, "https://b/k", "k"},
        {"<PostResponse><Key>k</Key></PostResponse>", true, "", "k"},
        {"<PostResponse><Key>a</Key><Key>b&amp;c</Key></PostResponse>", true, "", "b&c"},
        {"<Error><Code>AccessDenied</Code></Error>", false, "", ""},
        {"not xml", false, "", ""},
        {"<!DOCTYPE x [<!ENTITY e \"boom\">]><PostResponse><Key>&e;</Key></PostResponse>", false,
         "", ""},
        {"<PostResponse><Key>&e;</Key></PostResponse>", false, "", ""},
        // Damaged after a good Location: nothing of it is handed over.
        {"<PostResponse><Location>https://b/k</Location><Key>k</Oops></PostResponse>", false, "",
         ""},
    };
    for (const auto& c : cases) {
        std::string location = "old", key = "old";
        EXPECT_EQ(HttpRequest::ParsePostResponse(c.xml, location, key), c.ok) << c.xml;
        EXPECT_EQ(location, c.location) << c.xml;
        EXPECT_EQ(key, c.key) << c.xml;
    }
}

TEST_F(HttpRequestTest, MultipartLayout) {
    const auto body = HttpRequest::BuildMultipart("XYZ", {{"a", "1", ""}, {"file", "PNG", "Test"}});
    EXPECT_EQ(std::string(body.begin(), body.end()),
              "--XYZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
              "\r\n--XYZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Test\"\r\n"
              "Content-Type: image/png\r\n\r\nPNG\r\n--XYZ--\r\n");
    EXPECT_THROW(HttpRequest::BuildMultipart("XYZ", {{"a", "x\r\n--XYZ\r\n", ""}}),
                 std::invalid_argument);
}

TEST_F(HttpRequestTest, ObjectStorageUpload) {
    std::vector<std::pair<std::string, std::string>> fields;
    const int port = Plain([&](const httplib::Request& req, httplib::Response& res) {
        for (const char* name : {"Content-success_action_status", "OSSAccessKeyId", "policy",
                                 "signature", "key", "callback", "file"})
            fields.emplace_back(name, req.get_file_value(name).content);
        res.status = 204;
    });
    engine::Texture2D tex(2, 2);
    const auto png = tex.EncodeToPNG();
    std::vector<std::string> answers;
    HttpRequest::HttpUploadFile(
        "http://127.0.0.1:" + std::to_string(port) + "/up", "dir/", "pic", "param-7", "AK",
        "POLICY", "SIG", "CB", [&](std::string t) { answers.push_back(std::move(t)); }, &tex);
    ASSERT_TRUE(Pump([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::string>{"param-7"}));
    const Seen s = Last();
    EXPECT_EQ(s.contentType, "multipart/form-data; boundary=484747489484");
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].second, "200");
    EXPECT_EQ(fields[4].second, "dir/pic.png");
    EXPECT_EQ(fields[6].second, std::string(png.begin(), png.end()));

    // A failing service still answers, with the error record.
    answers.clear();
    HttpRequest::HttpUploadFile(
        "http://127.0.0.1:1/none", "d/", "p", "param", "AK", "P", "S", "C",
        [&](std::string t) { answers.push_back(std::move(t)); }, &tex);
    ASSERT_TRUE(Pump([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].rfind("{\"respCode\":-1,", 0), 0u);
}

TEST_F(HttpRequestTest, S3Upload) {
    int status = 201;
    std::string answerXml =
        "<PostResponse><Location>loc</Location><Key>pics/p.png</Key></PostResponse>";
    const int port = Secure([&](const httplib::Request& req, httplib::Response& res) {
        res.status = status;
        res.set_content(answerXml, "application/xml");
    });
    HttpRequest::caFile = Tls("ca.pem");
    std::vector<std::string> errors;
    CorvaMain::Instance()->Subscribe(
        "Core_CallLua", Delegate<void(const std::string&, const ObjectArray&)>(
                            [&](const std::string& fn, const ObjectArray& args) {
                                errors.push_back(fn + "|" + std::any_cast<std::string>(args.at(0)));
                            }));
    engine::Texture2D tex(2, 2);
    std::vector<std::string> answers;
    auto upload = [&] {
        HttpRequest::HttpUploadFileToAws(
            "127.0.0.1", "pics/", "1451347200", "p", "AKID", "00ff", "us-east-1",
            [&](std::string t) { answers.push_back(std::move(t)); }, "param", &tex,
            ":" + std::to_string(port));
    };
    upload();
    ASSERT_TRUE(Pump([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::string>{"param>loc>pics/p.png"}));
    const Seen s = Last();
    EXPECT_EQ(s.version, "HTTP/1.0");
    EXPECT_EQ(s.contentType, "multipart/form-data; boundary=9431149156168");
    EXPECT_FALSE(log.Contains("00ff"));

    answerXml = "<PostResponse><Key>k</Key></PostResponse>";
    upload();
    ASSERT_TRUE(Pump([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], "param>>k");

    status = 403;
    upload();
    ASSERT_TRUE(Pump([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0].rfind("PlayerModel.PostPic2AWSErroTips|HTTP 403", 0), 0u) << errors[0];
    status = 201;
    answerXml = "not xml";
    upload();
    ASSERT_TRUE(Pump([&] { return errors.size() == 2; }));
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(log.Contains("[HttpClient RespCallback] Exception: err="));
}

}  // namespace
}  // namespace corva
