#pragma once
// The client's plain HTTP traffic: form posts with the parameters in the query string,
// the MD5 of a texture's PNG, a GET routine, and picture uploads to object storage.
//
// Every post and upload ends in exactly one answer: the response text, or on any failure
// the error record {"respCode":-1,"msg":...}. Callbacks of the asynchronous forms run on the
// main thread through the main-thread action queue. URLs are logged without their query
// (it carries tokens); TLS peers are always verified; signing keys are never logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/routine.h"

namespace engine {
class Texture2D;
}
namespace lua {
class Module;
}

namespace corva {

class HttpRequest {
  public:
    using Callback = std::function<void(std::string)>;

    struct HttpException {
        int respCode = -1;
        std::string msg;
        // Compact JSON, respCode first.
        std::string ToJson() const;
    };

    static inline std::string queryString = "?";

    // Settings.
    static inline std::chrono::milliseconds postTimeout{5000};
    static inline std::chrono::milliseconds postReadWriteTimeout{5000};
    static inline std::chrono::milliseconds ossTimeout{5000};
    static inline std::chrono::milliseconds ossReadWriteTimeout{10000};
    static inline std::chrono::milliseconds s3Timeout{50000};
    static inline std::chrono::milliseconds s3ReadWriteTimeout{100000};
    static inline std::string s3HostSuffix = ".s3.amazonaws.com";
    // An extra trust anchor file (PEM); empty: the system's store only.
    static inline std::string caFile;

    static void Post(const std::string& postUrl, const std::string& paramData,
                     Callback callback = {});
    static void PostAsync(const std::string& postUrl, const std::string& paramData,
                          Callback callback = {});
    static std::string GetTextureMD5(const engine::Texture2D* texture);
    static bool VerifyMd5Hash(const engine::Texture2D* texture, const std::string& hash);
    static engine::Routine _CorvaWebRequest(std::string url, Callback callback);

    static void HttpUploadFile(const std::string& url, const std::string& dir,
                               const std::string& pictureName, const std::string& callBackParam,
                               const std::string& accessKeyId, const std::string& policy,
                               const std::string& signature, const std::string& callBackServer,
                               Callback postCallBack, const engine::Texture2D* texture);
    static void HttpUploadFileToAws(const std::string& bucket, const std::string& keyPrefix,
                                    const std::string& date, const std::string& pictureName,
                                    const std::string& accessKey, const std::string& secretToken,
                                    const std::string& region, Callback postCallBack,
                                    const std::string& callBackParam,
                                    const engine::Texture2D* texture, const std::string& suffixUrl);

    // ---- pieces, shared with the tests ----
    static bool UsesHttp10(const std::string& url);
    static std::string WithoutQuery(const std::string& url);
    static std::string Md5Hex(std::span<const uint8_t> data);

    struct FormPart {
        std::string name;
        std::string value;
        std::string filename;  // set for the file part
    };
    static std::vector<uint8_t> BuildMultipart(const std::string& boundary,
                                               const std::vector<FormPart>& parts);

    struct S3Signature {
        std::string credential;
        std::string amzDate;     // yyyyMMddTHHmmssZ
        std::string expiration;  // yyyy-MM-ddT12:00:00.000Z of the next day
        std::string policy;      // the JSON document
        std::string policyBase64;
        std::string signature;  // 64 lower-case hex digits
    };
    // Throws std::invalid_argument for a date that is not a decimal integer or a token
    // that is not pairs of hex digits (spaces ignored).
    static S3Signature SignS3Post(const std::string& bucket, const std::string& objectKey,
                                  const std::string& date, const std::string& accessKey,
                                  const std::string& secretToken, const std::string& region);
    // Location and Key of a PostResponse document; false (and both empty) when it is not
    // one.
    static bool ParsePostResponse(const std::string& xml, std::string& location, std::string& key,
                                  std::string* error = nullptr);

    static void Bind(lua::Module& m);
};

}  // namespace corva
