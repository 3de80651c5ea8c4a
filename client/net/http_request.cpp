/*
 * Sends form posts and PNG texture uploads over HTTP, signs the S3 upload and reads its XML
 * answer, and hashes textures. Posts and uploads go through StartPost, which sets up an
 * HttpTransfer and gives it to the I/O service; the transfer gathers an Outcome and hands it to a
 * done callback on the I/O thread. Post blocks its caller until then, while PostAsync and the
 * uploads queue their callbacks for the main thread. A plain page load goes through a routine
 * around the engine's WebRequest instead. Most failures reach the callback as a JSON record, but
 * the S3 upload throws or reports through the hub.
 */
#include "client/net/http_request.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "client/core/core_helper.h"
#include "client/core/corva_main.h"
#include "client/core/hub_events.h"
#include "client/core/json_text.h"
#include "client/core/main_thread_action_queue.h"
#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "engine/web/curl_io.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace corva {

namespace {

using engine::web::detail::IoService;
using engine::web::detail::Transfer;

// Because the boundaries are fixed, BuildMultipart has to search the values for the marker: an
// image could contain the same bytes by chance.
constexpr const char* kOssBoundary = "484747489484";
constexpr const char* kS3Boundary = "9431149156168";
constexpr const char* kSuccessLine = "访问成功！@！！！！！！！！！！！！！！！！！！！！";

std::string ErrorJson(std::string msg) {
    return HttpRequest::HttpException{-1, std::move(msg)}.ToJson();
}

std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[p[i] >> 4];
        s[2 * i + 1] = digits[p[i] & 15];
    }
    return s;
}

// Returns raw bytes, not hex, because SignS3Post uses the results as keys for further calls. The
// buffer starts at OpenSSL's largest digest size and is cut to the n bytes written, 32 for
// SHA-256.
std::vector<unsigned char> Hmac(std::span<const unsigned char> key, std::string_view data) {
    std::vector<unsigned char> out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &n))
        throw std::runtime_error("HMAC-SHA256 failed");
    out.resize(n);
    return out;
}

std::string Base64(std::string_view s) {
    // EVP_EncodeBlock writes a closing NUL after the text, hence the extra byte. For 4 input
    // bytes, 4 * (6 / 3) + 1 = 9 bytes are set aside, 8 is returned, and the resize drops the NUL.
    std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<uint8_t> PngOf(const engine::Texture2D* texture) {
    if (!texture) throw std::invalid_argument("a 2D texture is required");
    return texture->EncodeToPNG();
}

// The names under which failures are logged.
std::string StatusName(CURLcode code, long status) {
    // libcurl reports a 404 as a successful transfer, so this test comes before the switch, where
    // CURLE_OK would fall to UnknownError. A real success does get that name, but nobody reads it
    // when ok is set.
    if (code == CURLE_OK && status >= 400) return "ProtocolError";
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "Timeout";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "NameResolutionFailure";
        case CURLE_COULDNT_CONNECT:
            return "ConnectFailure";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "TrustFailure";
        case CURLE_SSL_CONNECT_ERROR:
            return "SecureChannelFailure";
        // OnFinished compares with the text "SendFailure" to set sendFailed, so renaming it would
        // change how upload errors are reported.
        case CURLE_SEND_ERROR:
        case CURLE_UPLOAD_FAILED:
        case CURLE_READ_ERROR:
            return "SendFailure";
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return "ReceiveFailure";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "UnknownError";
        default:
            return "UnknownError";
    }
}

// Result of one transfer, filled in by HttpTransfer and moved to the done callback. ok is true
// only if libcurl succeeded and the status is below 400. An HTTP error keeps its body here, though
// AnswerOf returns only the error record.
struct Outcome {
    bool ok = false;
    bool sendFailed = false;  // the body could not be written
    long status = 0;
    std::string statusName;
    std::string description;  // reason phrase of the status line
    std::string message;      // the failure's text
    std::string body;
};

// One POST together with the memory libcurl borrows for it. The bytes of upload_ and the list in
// headers_ are passed by pointer without a copy, so the object has to outlive the transfer. Setup
// comes first, the overrides then fill out_, and OnFinished moves it away, so nothing may read it
// afterwards.
class HttpTransfer final : public Transfer {
  public:
    using Done = std::function<void(Outcome&&)>;
    ~HttpTransfer() override { curl_slist_free_all(headers_); }

    // Sets the request up; false with a reason when it cannot be made.
    bool Setup(const std::string& url, const std::string& contentType, std::vector<uint8_t> body,
               std::chrono::milliseconds timeout, std::chrono::milliseconds readWrite,
               std::string& error) {
        upload_ = std::move(body);
        CURL* e = easy();
        if (curl_easy_setopt(e, CURLOPT_URL, url.c_str()) != CURLE_OK) {
            error = "invalid URL";
            return false;
        }
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
        // If this pointer were null, as data() of an empty vector may be, libcurl would turn to
        // its read callback for the body. The empty string keeps an empty post empty.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                         upload_.empty() ? "" : reinterpret_cast<const char*>(upload_.data()));
        if (HttpRequest::UsesHttp10(url))
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!HttpRequest::caFile.empty())
            curl_easy_setopt(e, CURLOPT_CAINFO, HttpRequest::caFile.c_str());
        headers_ = curl_slist_append(headers_, ("Content-Type: " + contentType).c_str());
        // A header name without a value removes the header. Otherwise libcurl may send "Expect:
        // 100-continue" with larger bodies and hold them back until the server replies.
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        responseTimeout = timeout;
        stallTimeout = readWrite;
        return true;
    }

    size_t OnBody(const char* data, size_t n) override {
        out_.body.append(data, n);
        return n;
    }
    void OnHeaderLine(std::string_view line) override {
        // A transfer can bring several status lines, for instance a 100 before the final one.
        // Overwriting the description and clearing the body leaves only the last answer's data.
        if (line.starts_with("HTTP/")) {
            // "HTTP/1.1 403 Forbidden": the reason phrase follows the second space.
            const size_t a = line.find(' ');
            const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
            out_.description =
                b == std::string_view::npos ? std::string() : std::string(line.substr(b + 1));
            out_.body.clear();
        }
    }
    void OnFinished(CURLcode code, std::string_view message, bool cancelled) override {
        curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &out_.status);
        out_.statusName = StatusName(code, out_.status);
        if (code != CURLE_OK) {
            out_.message = message.empty() ? curl_easy_strerror(code) : std::string(message);
            out_.sendFailed = out_.statusName == "SendFailure";
        } else if (out_.status >= 400) {
            out_.message = "HTTP " + std::to_string(out_.status) +
                           (out_.description.empty() ? "" : " " + out_.description);
        } else {
            out_.ok = true;
        }
        if (done) done(std::move(out_));
    }

    Done done;

  private:
    std::vector<uint8_t> upload_;
    curl_slist* headers_ = nullptr;
    Outcome out_;
};

// Starts a POST; done runs on the I/O thread. False, with a reason, when it cannot start.
bool StartPost(const std::string& url, const std::string& contentType, std::vector<uint8_t> body,
               std::chrono::milliseconds timeout, std::chrono::milliseconds readWrite,
               HttpTransfer::Done done, std::string& error) {
    std::shared_ptr<HttpTransfer> t;
    try {
        t = std::make_shared<HttpTransfer>();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // On false, done is never called, so the callers report that failure themselves.
    if (!t->Setup(url, contentType, std::move(body), timeout, readWrite, error)) return false;
    // Set before Start, because the I/O thread may finish the transfer before Start returns.
    t->done = std::move(done);
    IoService::Get().Start(t);
    return true;
}

// The parameters travel in the URL and the post body stays empty. paramData goes in as it is, so
// the caller must have URL-encoded it.
std::string FormPostUrl(const std::string& postUrl, const std::string& paramData) {
    return postUrl + "?" + paramData;
}

// The answer text of a post: the body, or the error record (its status name logged).
std::string AnswerOf(const Outcome& o) {
    if (o.ok) return o.body;
    engine::Log::Error(o.statusName);
    return ErrorJson(o.message);
}

// Takes the whole string or nothing: "12x" stops with p before e, while an empty string, a leading
// '+' or space, or a value beyond 64 bits gives an error. After "12x" v already holds 12, so use
// it only when the result is true.
bool ParseInt64(const std::string& s, int64_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && !s.empty();
}

// strftime returns 0 when the text does not fit, which would give an empty string; the formats
// used here stay well under 64 bytes. A year too large for tm makes gmtime_r return null, and that
// throws.
std::string FormatUtc(int64_t seconds, const char* format) {
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    if (!gmtime_r(&t, &parts)) throw std::invalid_argument("date out of range");
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, format, &parts);
    return std::string(buf, n);
}

// ok is only ever set to false, so the caller has to start it as true. On failure the text decoded
// so far comes back and is not a usable result.
std::string DecodeXmlText(std::string_view s, bool& ok) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t end = s.find(';', i);
        if (end == std::string_view::npos) {
            ok = false;
            return out;
        }
        const std::string_view ent = s.substr(i + 1, end - i - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            unsigned long code = 0;
            const bool hex = ent[1] == 'x';
            // The digits must fill the entity to its end: "#xE9" is read in base 16 from its third
            // character and gives 0xE9, while "#12z" stops early and fails.
            auto [p, ec] = std::from_chars(ent.data() + (hex ? 2 : 1), ent.data() + ent.size(),
                                           code, hex ? 16 : 10);
            if (ec != std::errc() || p != ent.data() + ent.size() || code > 0x10FFFF) {
                ok = false;
                return out;
            }
            // UTF-8 of the code point.
            if (code < 0x80)
                out += char(code);
            else if (code < 0x800) {
                // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 63));
            } else if (code < 0x10000) {
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 63));
                out += char(0x80 | (code & 63));
            } else {
                out += char(0xF0 | (code >> 18));
                out += char(0x80 | ((code >> 12) & 63));
                out += char(0x80 | ((code >> 6) & 63));
                out += char(0x80 | (code & 63));
            }
        } else {
            // No document type is read, so no other entity exists.
            ok = false;
            return out;
        }
        // Jumps to the semicolon; the loop's ++i then steps past it.
        i = end;
    }
    return out;
}

}  // namespace

// msg goes through JsonEscape because it can hold a server's reason phrase, which may contain
// quotes.
std::string HttpRequest::HttpException::ToJson() const {
    return "{\"respCode\":" + std::to_string(respCode) + ",\"msg\":\"" + JsonEscape(msg) + "\"}";
}

bool HttpRequest::UsesHttp10(const std::string& url) {
    if (url.size() < 5) return false;
    std::string head = url.substr(0, 5);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return head == "https";
}

// Used for log lines, since Post and PostAsync put their parameters in the query. A URL with
// neither mark comes back whole.
std::string HttpRequest::WithoutQuery(const std::string& url) {
    const size_t q = url.find_first_of("?#");
    return q == std::string::npos ? url : url.substr(0, q);
}

std::string HttpRequest::Md5Hex(std::span<const uint8_t> data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr);
    return Hex(digest, n);
}

// Blocks the calling thread until the I/O thread has finished the transfer, so a call made on the
// I/O thread itself would never return. The callback runs on the calling thread before Post
// returns, and on failure it gets the JSON error record.
void HttpRequest::Post(const std::string& postUrl, const std::string& paramData,
                       Callback callback) {
    const std::string url = FormPostUrl(postUrl, paramData);
    engine::Log::Info("Post:" + WithoutQuery(url));
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::string answer;
    std::string error;
    // The lambda may refer to these locals because Post does not return before finished is set. If
    // the start fails, the lambda is never called and there is nothing to wait for.
    const bool started = StartPost(
        url, "application/x-www-form-urlencoded", {}, postTimeout, postReadWriteTimeout,
        [&](Outcome&& o) {
            std::string text = AnswerOf(o);
            std::lock_guard lock(m);
            answer = std::move(text);
            finished = true;
            // Notified with the lock still held: otherwise the waiter could see finished, leave
            // Post and destroy cv while this call is still using it.
            cv.notify_all();
        },
        error);
    if (!started) {
        engine::Log::Error("Post failed to start: " + error);
        answer = ErrorJson(error);
    } else {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finished; });
    }
    if (callback) callback(answer);
}

void HttpRequest::PostAsync(const std::string& postUrl, const std::string& paramData,
                            Callback callback) {
    const std::string url = FormPostUrl(postUrl, paramData);
    engine::Log::Info("Post:" + WithoutQuery(url));
    // Moves the answer to the main thread, since done runs on the I/O thread. The callback is
    // captured by value because PostAsync may return before the answer comes. A failed start takes
    // the same route.
    auto deliver = [callback](std::string text) {
        if (callback)
            MainThreadActionQueue::Add([callback, text = std::move(text)] { callback(text); });
    };
    std::string error;
    if (!StartPost(
            url, "application/x-www-form-urlencoded", {}, postTimeout, postReadWriteTimeout,
            [deliver](Outcome&& o) { deliver(AnswerOf(o)); }, error)) {
        engine::Log::Error("PostAsync failed to start: " + error);
        deliver(ErrorJson(error));
    }
}

// Hashes the PNG encoding and not the raw pixels, so the result depends on what the encoder
// writes. A null texture throws.
std::string HttpRequest::GetTextureMD5(const engine::Texture2D* texture) {
    return Md5Hex(PngOf(texture));
}

bool HttpRequest::VerifyMd5Hash(const engine::Texture2D* texture, const std::string& hash) {
    const std::string ours = GetTextureMD5(texture);
    // Sizes are compared first because std::equal reads as many characters from hash as ours
    // holds. Case is ignored, as Md5Hex writes lower case but hash may not.
    return ours.size() == hash.size() &&
           std::equal(ours.begin(), ours.end(), hash.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// url and callback are taken by value so that the routine's frame owns them across the wait. The
// request lives in the same frame, which is why the wait condition can use a bare pointer to it.
engine::Routine HttpRequest::_CorvaWebRequest(std::string url, Callback callback) {
    // Owned by the routine: released when it ends or is abandoned while waiting.
    std::unique_ptr<engine::web::WebRequest> request = engine::web::WebRequest::Get(url);
    request->SetTimeout(10);
    request->SendWebRequest();
    engine::web::WebRequest* r = request.get();
    co_await engine::WaitUntil{[r] { return r->isDone(); }};
    if (CoreHelper::IsWebRequestError(request.get())) {
        engine::Log::Error("Load " + WithoutQuery(url) + " error:" + request->error());
        if (callback) callback(ErrorJson(request->error()));
    } else if (callback) {
        callback(request->text());
    }
}

// Each part after the first is preceded by a line break and the marker, and the last marker gets a
// trailing "--". With boundary X, a single part a=1 gives "--X", the disposition line, an empty
// line, "1" and "--X--". Names and filenames are written unescaped, so they must be plain text
// without quotes; the callers here pass literals.
std::vector<uint8_t> HttpRequest::BuildMultipart(const std::string& boundary,
                                                 const std::vector<FormPart>& parts) {
    const std::string marker = "--" + boundary;
    size_t total = marker.size() * (parts.size() + 1) + 16;
    for (const auto& p : parts) total += p.name.size() + p.value.size() + p.filename.size() + 96;
    std::string body;
    body.reserve(total);
    body += marker + "\r\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        const FormPart& p = parts[i];
        // A marker inside a value would end that part early for the server, so the form is refused
        // instead.
        if (p.value.find(marker) != std::string::npos)
            throw std::invalid_argument("form value " + p.name + " holds the boundary");
        if (i > 0) body += "\r\n" + marker + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + p.name + "\"";
        // A filename is what marks a file part, and such a part is declared as PNG whatever its
        // value holds.
        if (!p.filename.empty())
            body += "; filename=\"" + p.filename + "\"\r\nContent-Type: image/png";
        body += "\r\n\r\n";
        body += p.value;
    }
    body += "\r\n" + marker + "--\r\n";
    return std::vector<uint8_t>(body.begin(), body.end());
}

void HttpRequest::HttpUploadFile(const std::string& url, const std::string& dir,
                                 const std::string& pictureName, const std::string& callBackParam,
                                 const std::string& accessKeyId, const std::string& policy,
                                 const std::string& signature, const std::string& callBackServer,
                                 Callback postCallBack, const engine::Texture2D* texture) {
    // A null texture throws to the caller here, outside the try; a boundary clash or a failed
    // start goes to the callback instead.
    const auto png = PngOf(texture);
    auto deliver = [postCallBack](std::string text) {
        if (postCallBack)
            MainThreadActionQueue::Add(
                [postCallBack, text = std::move(text)] { postCallBack(text); });
    };
    std::vector<uint8_t> body;
    try {
        body =
            BuildMultipart(kOssBoundary, {{"Content-success_action_status", "200", ""},
                                          {"OSSAccessKeyId", accessKeyId, ""},
                                          {"policy", policy, ""},
                                          {"signature", signature, ""},
                                          {"key", dir + pictureName + ".png", ""},
                                          {"callback", callBackServer, ""},
                                          {"file", std::string(png.begin(), png.end()), "Test"}});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[HttpClient GetRequestStreamCallback] Exception: ") +
                           e.what());
        deliver(ErrorJson(e.what()));
        return;
    }
    std::string error;
    const bool started = StartPost(
        url, std::string("multipart/form-data; boundary=") + kOssBoundary, std::move(body),
        ossTimeout, ossReadWriteTimeout,
        [deliver, callBackParam](Outcome&& o) {
            // On success the callback gets callBackParam unchanged, not the server's answer. Both
            // failure branches deliver the same error record and differ only in the log prefix.
            if (o.ok) {
                deliver(callBackParam);
                engine::Log::Info(kSuccessLine);
            } else if (o.sendFailed) {
                engine::Log::Error("[HttpClient GetRequestStreamCallback] Exception: " + o.message);
                deliver(ErrorJson(o.message));
            } else {
                engine::Log::Error("[HttpClient RespCallback] Exception: err=" + o.message);
                deliver(ErrorJson(o.message));
            }
        },
        error);
    if (!started) {
        engine::Log::Error("[HttpClient RespCallback] Exception: err=" + error);
        deliver(ErrorJson(error));
    }
}

// secretToken is the hex form of the first derived key of AWS Signature Version 4, the one already
// bound to a day, so the chain here begins with the region. It has to belong to the same UTC day
// as date, because that day goes into the credential and S3 repeats the derivation with it.
HttpRequest::S3Signature HttpRequest::SignS3Post(
    const std::string& bucket, const std::string& objectKey, const std::string& date,
    const std::string& accessKey, const std::string& secretToken, const std::string& region) {
    int64_t seconds = 0;
    if (!ParseInt64(date, seconds)) throw std::invalid_argument("date is not a decimal integer");
    std::vector<unsigned char> dateKey;
    {
        std::string hex;
        // Spaces between digits are dropped: "0a ff" gives the bytes 0x0A and 0xFF, while "0af"
        // has an odd count and throws.
        for (char c : secretToken)
            if (c != ' ') hex += c;
        if (hex.size() % 2 != 0)
            throw std::invalid_argument("signing key has an odd number of digits");
        for (size_t i = 0; i < hex.size(); i += 2) {
            unsigned v = 0;
            auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
            if (ec != std::errc() || p != hex.data() + i + 2)
                throw std::invalid_argument("signing key is not hexadecimal");
            dateKey.push_back(static_cast<unsigned char>(v));
        }
    }
    S3Signature s;
    const std::string day = FormatUtc(seconds, "%Y%m%d");
    s.amzDate = FormatUtc(seconds, "%Y%m%dT%H%M%SZ");
    // Start of the next UTC day; the double remainder keeps this right for negative seconds. With
    // 90000 it is 90000 - 3600 + 86400 = 172800, exactly two days. The format then adds noon, so
    // the policy runs out between 12 and 36 hours after date.
    int64_t nextDay = seconds - (((seconds % 86400) + 86400) % 86400) + 86400;
    s.expiration = FormatUtc(nextDay, "%Y-%m-%dT12:00:00.000Z");
    s.credential = accessKey + "/" + day + "/" + region + "/s3/aws4_request";
    auto q = [](const std::string& v) { return JsonQuote(v); };
    // The conditions have to agree with the form fields set in HttpUploadFileToAws, because S3
    // refuses a form that breaks one. A change to the status, acl or content type belongs in both
    // places.
    s.policy = "{ \"expiration\": " + q(s.expiration) + ",\n" + "  \"conditions\": [\n" +
               "    {\"bucket\": " + q(bucket) + "},\n" + "    [\"starts-with\", \"$key\", " +
               q(objectKey) + "],\n" + "    {\"acl\": \"public-read\"},\n" +
               "    {\"success_action_status\": \"201\"},\n" +
               "    [\"starts-with\", \"$Content-Type\", \"image/png\"],\n" +
               "    {\"x-amz-credential\": " + q(s.credential) + "},\n" +
               "    {\"x-amz-algorithm\": \"AWS4-HMAC-SHA256\"},\n" +
               "    {\"x-amz-date\": " + q(s.amzDate) + "}\n" + "  ]\n" + "}";
    s.policyBase64 = Base64(s.policy);
    // Region, service and request type must be applied in this order, each result being the key of
    // the next step. The last key signs the Base64 text, so the Policy field has to carry exactly
    // that string.
    const auto regionKey = Hmac(dateKey, region);
    const auto serviceKey = Hmac(regionKey, "s3");
    const auto signingKey = Hmac(serviceKey, "aws4_request");
    const auto sig = Hmac(signingKey, s.policyBase64);
    s.signature = Hex(sig.data(), sig.size());
    return s;
}

// Accepts a flat document: a PostResponse root whose children hold only text. Other children are
// checked and ignored, and a repeated Location or Key takes the last value. A missing one is no
// error and leaves its output empty, as does a self-closing root. Text after the root's end tag is
// not looked at.
bool HttpRequest::ParsePostResponse(const std::string& xml, std::string& outLocation,
                                    std::string& outKey, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // The answer is handed over only when the whole document read well.
    outLocation.clear();
    outKey.clear();
    std::string location, key;
    auto done = [&] {
        outLocation = std::move(location);
        outKey = std::move(key);
        return true;
    };
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < xml.size() && std::isspace(static_cast<unsigned char>(xml[at]))) ++at;
    };
    // Prolog: declaration, comments, processing instructions. No document type.
    for (;;) {
        skipSpace();
        // at can equal xml.size() here but never pass it, so compare sees an empty piece instead
        // of throwing.
        if (xml.compare(at, 2, "<?") == 0) {
            const size_t e = xml.find("?>", at);
            if (e == std::string::npos) return fail("unterminated declaration");
            at = e + 2;
        } else if (xml.compare(at, 4, "<!--") == 0) {
            const size_t e = xml.find("-->", at);
            if (e == std::string::npos) return fail("unterminated comment");
            at = e + 3;
        } else if (xml.compare(at, 2, "<!") == 0) {
            return fail("document types are not read");
        } else {
            break;
        }
    }
    // Reads the tag that starts at at and moves past it. With "/Key" between the brackets closing
    // is set, with "Key/" empty is set, and in both cases name is "Key". Attributes are cut off at
    // the first space.
    auto readTag = [&](std::string& name, bool& closing, bool& empty) {
        if (at >= xml.size() || xml[at] != '<') return false;
        const size_t e = xml.find('>', at);
        if (e == std::string::npos) return false;
        std::string_view inner(xml.data() + at + 1, e - at - 1);
        closing = !inner.empty() && inner[0] == '/';
        if (closing) inner.remove_prefix(1);
        empty = !inner.empty() && inner.back() == '/';
        if (empty) inner.remove_suffix(1);
        const size_t n = inner.find_first_of(" \t\r\n");
        name = std::string(inner.substr(0, n));
        at = e + 1;
        return !name.empty();
    };
    std::string name;
    bool closing = false, empty = false;
    if (!readTag(name, closing, empty) || closing) return fail("not an XML document");
    if (name != "PostResponse") return fail("no PostResponse element");
    if (empty) return done();
    for (;;) {
        skipSpace();
        if (xml.compare(at, 4, "<!--") == 0) {
            const size_t e = xml.find("-->", at);
            if (e == std::string::npos) return fail("unterminated comment");
            at = e + 3;
            continue;
        }
        std::string child;
        if (!readTag(child, closing, empty)) return fail("malformed element");
        if (closing) {
            if (child != "PostResponse") return fail("mismatched end tag");
            return done();
        }
        std::string text;
        if (!empty) {
            // The text runs to the next '<', which must open this child's own end tag. A nested
            // element or a comment inside the text therefore fails as a mismatched end tag.
            const size_t e = xml.find('<', at);
            if (e == std::string::npos) return fail("unterminated element");
            bool ok = true;
            text = DecodeXmlText(std::string_view(xml).substr(at, e - at), ok);
            if (!ok) return fail("bad character reference");
            at = e;
            std::string end;
            if (!readTag(end, closing, empty) || !closing || end != child)
                return fail("mismatched end tag");
        }
        if (child == "Location")
            location = text;
        else if (child == "Key")
            key = text;
    }
}

// Errors take two routes. A null texture, a bad date or key, a boundary clash or a failed start
// throws to the caller. Anything that goes wrong after the start is passed to reportFailure, and
// postCallBack is then not called.
void HttpRequest::HttpUploadFileToAws(const std::string& bucket, const std::string& keyPrefix,
                                      const std::string& date, const std::string& pictureName,
                                      const std::string& accessKey, const std::string& secretToken,
                                      const std::string& region, Callback postCallBack,
                                      const std::string& callBackParam,
                                      const engine::Texture2D* texture,
                                      const std::string& suffixUrl) {
    const auto png = PngOf(texture);
    const std::string objectKey = keyPrefix + pictureName + ".png";
    const S3Signature s = SignS3Post(bucket, objectKey, date, accessKey, secretToken, region);
    engine::Log::Info("图片名字:" + pictureName);
    engine::Log::Info("time " + date);
    int64_t seconds = 0;
    // SignS3Post has already thrown on a bad date, so the result needs no check.
    ParseInt64(date, seconds);
    int64_t ticks = 0;
    engine::Log::Info("timeSpan " + (__builtin_mul_overflow(seconds, int64_t{10000}, &ticks)
                                         ? std::string("overflow")
                                         : std::to_string(ticks)));
    engine::Log::Info(s.policy);
    engine::Log::Info("policy " + s.policyBase64);

    // Status 201 makes S3 answer with the XML document that ParsePostResponse reads. The file part
    // stays last because S3 ignores form fields after it.
    const auto body =
        BuildMultipart(kS3Boundary, {{"success_action_status", "201", ""},
                                     {"X-Amz-Credential", s.credential, ""},
                                     {"X-Amz-Algorithm", "AWS4-HMAC-SHA256", ""},
                                     {"Content-Type", "image/png", ""},
                                     {"acl", "public-read", ""},
                                     {"X-Amz-Date", s.amzDate, ""},
                                     {"Policy", s.policyBase64, ""},
                                     {"X-Amz-Signature", s.signature, ""},
                                     {"key", objectKey, ""},
                                     {"file", std::string(png.begin(), png.end()), "file"}});
    // Called on the I/O thread, so both the logging and the hub call are queued for the main
    // thread.
    auto reportFailure = [](const std::string& logLine, const std::string& errorText) {
        MainThreadActionQueue::Add([logLine, errorText] {
            engine::Log::Error(logLine);
            // The scripting API's Lua call, published on the hub (net sits below scripting).
            CorvaMain::Instance()->Notify(HubEvents::Core_CallLua,
                                          std::string("PlayerModel.PostPic2AWSErroTips"),
                                          ObjectArray{errorText});
        });
    };
    auto deliver = [postCallBack](std::string text) {
        if (postCallBack)
            MainThreadActionQueue::Add(
                [postCallBack, text = std::move(text)] { postCallBack(text); });
    };
    // Bucket and suffix are joined with no separator, so a dot between them has to be the suffix's
    // own first character.
    const std::string url = "https://" + bucket + (suffixUrl.empty() ? s3HostSuffix : suffixUrl);
    std::string error;
    const bool started = StartPost(
        url, std::string("multipart/form-data; boundary=") + kS3Boundary, body, s3Timeout,
        s3ReadWriteTimeout,
        [=](Outcome&& o) {
            if (o.sendFailed) {
                reportFailure("上传错误:err=" + o.message, o.message);
                return;
            }
            if (!o.ok) {
                reportFailure("[HttpClient RespCallback] Exception: err=" + o.message, o.message);
                return;
            }
            engine::Log::Info(std::to_string(o.status) + " " + o.description);
            engine::Log::Info(kSuccessLine + o.body);
            std::string location, key, why;
            // An unreadable answer counts as a failed upload even though the HTTP status was good.
            if (!ParsePostResponse(o.body, location, key, &why)) {
                reportFailure("[HttpClient RespCallback] Exception: err=" + why, why);
                return;
            }
            // The callback gets one string: parameter "p", location "L" and key "K" give "p>L>K".
            deliver(callBackParam + ">" + location + ">" + key);
        },
        error);
    if (!started) throw std::runtime_error("upload cannot start: " + error);
}

// Makes the static methods callable from Lua. Post holds up the calling script for the whole
// transfer; PostAsync does not.
void HttpRequest::Bind(lua::Module& m) {
    lua::Class<HttpRequest>(m, "HttpRequest")
        .Static("queryString", &HttpRequest::queryString)
        .Static("Post", [](const std::string& url, const std::string& params,
                           Callback cb) { Post(url, params, std::move(cb)); })
        .Static("PostAsync", [](const std::string& url, const std::string& params,
                                Callback cb) { PostAsync(url, params, std::move(cb)); })
        .Static("GetTextureMD5",
                [](const engine::Texture2D* texture) { return GetTextureMD5(texture); })
        .Static("HttpUploadFile", &HttpRequest::HttpUploadFile)
        .Static("HttpUploadFileToAws",
                [](const std::string& bucket, const std::string& keyPrefix, const std::string& date,
                   const std::string& pictureName, const std::string& accessKey,
                   const std::string& secretToken, const std::string& region, Callback cb,
                   const std::string& param, const engine::Texture2D* texture,
                   std::optional<std::string> suffixUrl) {
                    // A suffix left out by the script becomes an empty string, which makes the
                    // upload use s3HostSuffix.
                    HttpUploadFileToAws(bucket, keyPrefix, date, pictureName, accessKey,
                                        secretToken, region, std::move(cb), param, texture,
                                        suffixUrl.value_or(""));
                });
}

}  // namespace corva
