// The scripting API's files, content paths, digests, RSA, signing text and small arrays.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "client/content/content_game_helper.h"
#include "client/content/obb_folder.h"
#include "client/content/resource_helper.h"
#include "client/core/core_helper.h"
#include "client/scripting/game_helper.h"
#include "engine/assets/data_asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/ui/utf16.h"
#include "lua/binder.h"

namespace fs = std::filesystem;

namespace corva {

namespace {

// The closing slash keeps a sibling such as "Assets/Artwork/" from matching. The base prefixes
// themselves begin with the plain ones, so a plain match alone does not show that a path still
// needs converting. All four are relative and therefore read from the working folder.
constexpr std::string_view kArt = "Assets/Art/";
constexpr std::string_view kArtBase = "Assets/Art/_Base/";
constexpr std::string_view kLevels = "Assets/Levels/";
constexpr std::string_view kLevelsBase = "Assets/Levels/_Base/";

// Scans the original text from left to right and does not look at inserted text again, so "to" may
// contain "from", as kArtBase contains kArt. "from" must not be empty: an empty search text is
// found at each position without advancing, and the loop would not end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos)).append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

bool FileExists(const fs::path& p) {
    // The error_code form makes a missing or unreadable path a plain false instead of an
    // exception.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool DirExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The "_Base/" form of a path under the art or level folders, or nothing.
std::optional<std::string> BaseForm(std::string_view resPath) {
    // "Assets/Art/Ui/a.png" becomes "Assets/Art/_Base/Ui/a.png". A path already in base form gives
    // nothing, which prevents a doubled "_Base/" and tells callers to use the path as it stands.
    if (resPath.starts_with(kArt) && !resPath.starts_with(kArtBase))
        return ReplaceAll(resPath, kArt, kArtBase);
    if (resPath.starts_with(kLevels) && !resPath.starts_with(kLevelsBase))
        return ReplaceAll(resPath, kLevels, kLevelsBase);
    return std::nullopt;
}

// ---- the folders scripts may touch ----

fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    fs::path abs = p.is_absolute() ? p : fs::current_path(ec) / p;
    // weakly_canonical resolves the part of the path that exists and tidies up the rest, so a file
    // or folder about to be created can be checked too. If it fails, the path is normalised by its
    // text alone.
    fs::path canon = fs::weakly_canonical(abs, ec);
    return (ec ? abs.lexically_normal() : canon);
}

// Compares whole path components. With root "/data/app", "/data/app/x" gives "x" and passes, while
// "/data/application" gives "../application" and fails, though a string prefix test would accept
// it. The root itself gives "." and counts as under; unrelated paths give an empty result.
bool IsUnder(const fs::path& path, const fs::path& root) {
    const fs::path rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// Scripts come with downloaded content, so their paths are outside input: no "..", and the
// resolved path (symbolic links followed) must lie in one of the application's folders.
bool Allowed(std::string_view member, std::string_view path) {
    const fs::path p(path);
    bool ok = true;
    // Tests components, not text, so a file named "a..b" passes while "x/../y" does not. The test
    // runs on the path as given, because resolving it would already have folded the ".." away.
    for (const fs::path& part : p) {
        if (part == "..") ok = false;
    }
    if (ok) {
        ok = false;
        const fs::path target = Resolved(p);
        // Not the working folder: whatever the process was started in is no folder of
        // ours (nor is a relative data folder, which names that same folder).
        const std::string& data = engine::Application::dataPath;
        // An empty root must be skipped: Resolved would turn it into the working folder and so
        // admit that folder. Target and root both go through Resolved, so a symbolic link inside a
        // root's own path does not spoil the comparison.
        for (const std::string& root :
             {engine::Application::persistentDataPath, engine::Application::temporaryCachePath,
              engine::Application::streamingAssetsPath,
              fs::path(data).is_absolute() ? data : std::string(),
              ObbFolder::Get().value_or(std::string())}) {
            if (!root.empty() && IsUnder(target, Resolved(root))) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) {
        engine::Log::Error(
            "GameHelper." + std::string(member) +
            ": refused a path outside the application folders: " + std::string(path));
    }
    return ok;
}

void LogFailure(std::string_view member, std::string_view path, const std::exception& e) {
    engine::Log::Exception(std::string(member) + " " + std::string(path) + ": " + e.what());
}

[[noreturn]] void MissingFolder(const fs::path& p) {
    throw std::runtime_error("Could not find a part of the path '" + p.string() + "'");
}

// ---- text ----

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    // The byte count is enough room: sequences of one to three bytes become one unit and a
    // four-byte sequence becomes two.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            // The lead byte decides the sequence length. Values from 0x80 to 0xC1 give 0:
            // continuation bytes cannot start a sequence, and 0xC0 and 0xC1 could only start
            // overlong forms of ASCII.
            size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            if (n && i + n <= s.size()) {
                // The mask keeps the lead byte's payload bits. For E4 B8 AD, n is 3, the mask is
                // 0x0F and v starts at 4; the two following bytes add six bits each, giving 0x138
                // and then 0x4E2D.
                uint32_t v = b & (0xFF >> (n + 1));
                bool good = true;
                for (size_t k = 1; k < n; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    v = (v << 6) | (c & 0x3F);
                }
                // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
                // Surrogate values and values past 0x10FFFF are refused as well. On refusal len
                // stays 1, so the next byte is examined afresh; a text cut off after E4 B8 yields
                // two U+FFFD.
                const uint32_t min = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
                if (good && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = n;
                }
            }
        }
        // Code points beyond 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give 0xD83D and its low ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, as the runtime's encoder writes it,
// so the digest the scripts take of a sorted text matches the server's.
std::string ToUtf8(std::u16string_view s) {
    return engine::Utf16ToUtf8(s);
}

// ---- RSA ----

struct KeyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// This and the four deleters after it tie OpenSSL objects to unique_ptr, so the many throwing
// checks in CreateEncryptRSA and GetRsa need no cleanup code of their own. Each type must go to
// its own free function.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

std::string OpenSslError(std::string_view what) {
    // Takes the oldest entry of the thread's error queue and then clears the rest, so a later
    // failure cannot report a leftover from this one. With an empty queue, just the caller's own
    // words are returned.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code) return std::string(what);
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return std::string(what) + ": " + buf;
}

// The text of <name>...</name> inside the key element.
std::string_view Element(std::string_view xml, std::string_view name) {
    // A plain text search, not an XML parser: the tag must be spelled exactly, without attributes
    // or inner spaces, and the first match counts. "<Exponent>AQAB</Exponent>" gives "AQAB". The
    // result points into xml, which must outlive it.
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const size_t a = xml.find(open);
    if (a == std::string_view::npos) throw KeyError("the key text has no " + open + " element");
    const size_t b = xml.find(close, a + open.size());
    if (b == std::string_view::npos) throw KeyError("the key text does not close " + open);
    return xml.substr(a + open.size(), b - a - open.size());
}

std::vector<unsigned char> Base64Decode(std::string_view text, std::string_view what) {
    // Key text may be wrapped or indented, and EVP_DecodeBlock does not skip white space in the
    // middle of its input, so it is taken out first.
    std::string clean;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
    }
    const auto bad = [&] {
        return KeyError("Input string does not contain a valid Base64 encoding of the '" +
                        std::string(what) + "' parameter");
    };
    // Input without its "=" padding is refused here because its length is no multiple of four. The
    // empty check also makes the later call to back() valid.
    if (clean.empty() || clean.size() % 4 != 0) throw bad();
    std::vector<unsigned char> out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) throw bad();
    // EVP_DecodeBlock counts padding as zero bytes, which have to be cut off. "AQAB" gives the
    // three bytes 01 00 01 with nothing to cut; "AQ==" also reports three, of which two go and 01
    // remains.
    size_t pad = 0;
    if (clean.back() == '=') ++pad;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // Four characters for each started group of three bytes: 128 bytes give 4 * 43 = 172.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator and
    // is not part of its size.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A lua::Table passed straight back, so a script keeps indexing its own array.
lua::Table Same(const lua::Table& t) {
    return t;
}

}  // namespace

// Completed here, so users of the class handle the key through a pointer and need no OpenSSL
// types.
struct GameHelper::RsaKey {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey;
};

void GameHelper::RsaKeyDeleter::operator()(RsaKey* key) const {
    // Must stand after the full definition of RsaKey: deleting an incomplete type would not run
    // the destructor that frees the key.
    delete key;
}

bool GameHelper::_AllowedPath(std::string_view member, std::string_view path) {
    // Opens the file-local check to the other members of the class; CameraCapture relies on it for
    // its output path.
    return Allowed(member, path);
}

// ---- content paths and loads ----

bool GameHelper::UseReleaseResource() {
    return CoreHelper::UseReleaseResource();
}

bool GameHelper::IsFileValid(std::string_view resPath) {
    // The art base folder acts as the switch for both trees: without it, level paths are not
    // looked up in base form either. With it, the base form is tried first and the given path
    // second.
    if (DirExists(fs::path(kArtBase))) {
        if (std::optional<std::string> base = BaseForm(resPath); base && FileExists(*base))
            return true;
    }
    return FileExists(fs::path(resPath));
}

// Uses the same order as IsFileValid, so a path found valid through its base form is returned in
// that form. When no base file exists the input comes back unchanged, whether or not it names a
// file.
std::string GameHelper::GetFilePath(std::string_view resPath) {
    if (!DirExists(fs::path(kArtBase))) return std::string(resPath);
    if (std::optional<std::string> base = BaseForm(resPath); base && FileExists(*base))
        return *base;
    return std::string(resPath);
}

std::optional<std::string> GameHelper::GetLODPath(std::string_view path, int lod) {
    std::vector<std::string> candidates;
    // Tries the nearest lower level first and the plain prefab last. For lod 3 and "Tree.prefab"
    // the order is "Tree_LOD2.prefab", "Tree_LOD1.prefab", "Tree.prefab". Higher values start at 3
    // at most, and lod 1 or 0 leaves just the plain path.
    for (int n = std::min(lod - 1, 3); n >= 1; --n)
        candidates.push_back(ReplaceAll(path, ".prefab", "_LOD" + std::to_string(n) + ".prefab"));
    candidates.emplace_back(path);
    for (const std::string& c : candidates) {
        // The candidate is returned as spelled, even if IsFileValid found it in base form;
        // GetFilePath makes that conversion.
        if (IsFileValid(c)) return c;
    }
    return std::nullopt;
}

engine::GameObject* GameHelper::LoadGOFromResource(std::string_view resName) {
    return ContentGameHelper::LoadGOFromResource(resName);
}

engine::DataAsset* GameHelper::LoadVornWarLevel(std::string_view path) {
    auto* asset = ResourceHelper::GetInstance()->Load<engine::DataAsset>(path);
    // A typed load: a record of another class is not a level.
    if (!asset || asset->className() != "VornWarLevelData") return nullptr;
    return asset;
}

// ---- files and folders ----

bool GameHelper::IsFileExists(std::string_view path) {
    // An empty path answers false without a log line, whereas a refused one is logged by Allowed.
    // To the script, both look like a missing file.
    if (path.empty() || !Allowed("IsFileExists", path)) return false;
    return FileExists(fs::path(path));
}

bool GameHelper::IsDirExists(std::string_view path) {
    if (path.empty() || !Allowed("IsDirExists", path)) return false;
    return DirExists(fs::path(path));
}

bool GameHelper::DeleteFile(std::string_view path) {
    try {
        // Thrown inside the try block so that bad arguments and file system errors end in the same
        // log line and the same false.
        if (path.empty()) throw std::invalid_argument("the path is empty");
        if (!Allowed("DeleteFile", path)) return false;
        const fs::path p(path);
        const fs::path folder = p.parent_path();
        // A missing parent folder counts as a failure, but a missing file does not: fs::remove
        // does not throw for it and the method returns true.
        if (!folder.empty() && !DirExists(folder)) MissingFolder(p);
        // Needed because fs::remove also deletes an empty folder.
        if (DirExists(p)) throw std::runtime_error("the path is a folder");
        fs::remove(p);
        return true;
    } catch (const std::exception& e) {
        LogFailure("DeleteFile", path, e);
        return false;
    }
}

bool GameHelper::CreateDir(std::string_view path) {
    if (path.empty()) return false;
    try {
        if (!Allowed("CreateDir", path)) return false;
        const fs::path p(path);
        // A folder that is already there counts as success, so scripts may call this repeatedly.
        // Missing parents are created along the way.
        if (!DirExists(p)) fs::create_directories(p);
        return true;
    } catch (const std::exception& e) {
        LogFailure("CreateDir", path, e);
        return false;
    }
}

bool GameHelper::CreateDirByFilePath(std::string_view filePath) {
    // "a/b/c.txt" gives "a/b". A bare file name has no parent, so there is nothing to create and
    // the answer is false, without a log line.
    const fs::path folder = fs::path(filePath).parent_path();
    if (folder.empty()) return false;
    try {
        if (!Allowed("CreateDirByFilePath", filePath)) return false;
        if (!DirExists(folder)) fs::create_directories(folder);
        return true;
    } catch (const std::exception& e) {
        LogFailure("CreateDirByFilePath", filePath, e);
        return false;
    }
}

void GameHelper::FileCopy(std::string_view src, std::string_view dest, bool overwrite) {
    try {
        if (src.empty() || dest.empty()) throw std::invalid_argument("the path is empty");
        if (!Allowed("FileCopy", src) || !Allowed("FileCopy", dest)) return;
        // Must be read before the copy, after which the destination exists in either case. The
        // overwrite flag decides nothing but the warning.
        const bool existed = FileExists(fs::path(dest));
        // Downloaded scripts rely on the copy always replacing the destination.
        fs::copy_file(fs::path(src), fs::path(dest), fs::copy_options::overwrite_existing);
        if (existed && !overwrite) {
            engine::Log::Warning("FileCopy replaced " + std::string(dest) +
                                 " although overwrite was false");
        }
    } catch (const std::exception& e) {
        LogFailure("FileCopy", std::string(src) + " -> " + std::string(dest), e);
    }
}

bool GameHelper::DeleteDir(std::string_view path) {
    try {
        if (path.empty()) throw std::invalid_argument("the path is empty");
        if (!Allowed("DeleteDir", path)) return false;
        const fs::path p(path);
        // Stricter than DeleteFile: a folder that is already gone is a failure, and so is a path
        // that names a file.
        if (!DirExists(p)) MissingFolder(p);
        // Takes the folder with everything beneath it. Symbolic links inside are removed as links,
        // and their targets stay.
        fs::remove_all(p);
        return true;
    } catch (const std::exception& e) {
        LogFailure("DeleteDir", path, e);
        return false;
    }
}

// ---- digests, encryption, text ----

std::string GameHelper::GetMD5(std::string_view input) {
    return CoreHelper::GetMD5(input);
}

std::string GameHelper::GetMD5(std::istream& stream) {
    return CoreHelper::GetMD5(stream);
}

std::unique_ptr<GameHelper::RsaKey, GameHelper::RsaKeyDeleter> GameHelper::CreateEncryptRSA(
    std::string_view publicKey) {
    try {
        // The search for the two numbers is confined to this element, so text around it cannot
        // supply them.
        const std::string_view root = Element(publicKey, "RSAKeyValue");
        const std::vector<unsigned char> mod = Base64Decode(Element(root, "Modulus"), "Modulus");
        const std::vector<unsigned char> exp = Base64Decode(Element(root, "Exponent"), "Exponent");
        // BN_bin2bn reads the bytes with the most significant first, the order in which this key
        // format stores them. The bytes 01 00 01 become 65537.
        std::unique_ptr<BIGNUM, BnFree> n(
            BN_bin2bn(mod.data(), static_cast<int>(mod.size()), nullptr));
        std::unique_ptr<BIGNUM, BnFree> e(
            BN_bin2bn(exp.data(), static_cast<int>(exp.size()), nullptr));
        // Running out of memory is no fault of the key, so it is not a KeyError and passes the
        // handler below without the log line.
        if (!n || !e) throw std::bad_alloc();
        // An RSA modulus is a product of odd primes, so an even one cannot be right. An even
        // exponent has no matching private exponent, and an exponent of 1 would leave the message
        // unchanged.
        if (BN_is_zero(n.get()) || !BN_is_odd(n.get())) throw KeyError("the modulus is not valid");
        if (!BN_is_odd(e.get()) || BN_is_one(e.get())) throw KeyError("the exponent is not valid");

        std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
        if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
            !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
            throw std::runtime_error(OpenSslError("RSA parameters"));
        // The builder refers to the two numbers until this call turns them into a parameter array,
        // so n and e have to stay alive up to here.
        std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
        std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
            EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        EVP_PKEY* raw = nullptr;
        // The && and || chain stops at the first failure, so a null context is not used.
        // EVP_PKEY_fromdata creates the key in raw, and the reset below gives it an owner.
        if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
            EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
            throw KeyError(OpenSslError("the key was refused"));
        auto key = std::unique_ptr<RsaKey, RsaKeyDeleter>(new RsaKey{});
        key->pkey.reset(raw);
        return key;
    } catch (const KeyError& e) {
        // Logged and rethrown, so the caller, GetRsa included, still sees the failure.
        engine::Log::Info(std::string("CreateEncryptRSA failed ") + e.what());
        throw;
    }
}

std::string GameHelper::GetRsa(std::string_view input, std::string_view publicKey) {
    std::unique_ptr<RsaKey, RsaKeyDeleter> key = CreateEncryptRSA(publicKey);
    const size_t k = static_cast<size_t>(EVP_PKEY_get_size(key->pkey.get()));
    // PKCS #1 v1.5 needs 11 bytes of the block for its padding.
    if (k < 11 || input.size() > k - 11) {
        throw std::length_error("RSA input of " + std::to_string(input.size()) +
                                " bytes is too long for a " + std::to_string(k) + "-byte key");
    }
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key->pkey.get(), nullptr));
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    size_t outLen = 0;
    // The order is fixed: initialise, choose the padding, then ask for the size. With a null
    // output EVP_PKEY_encrypt just reports the room it needs.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, in, input.size()) != 1)
        throw std::runtime_error(OpenSslError("RSA encryption"));
    std::vector<unsigned char> out(outLen);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &outLen, in, input.size()) != 1)
        throw std::runtime_error(OpenSslError("RSA encryption"));
    // The second call sets outLen to the bytes really written. The padding contains random bytes,
    // so equal inputs give different texts from call to call.
    out.resize(outLen);
    return Base64Encode(out);
}

bool GameHelper::HasChinese(std::string_view value) {
    for (char16_t u : ToUtf16(value)) {
        // Tests single UTF-16 units. Rarer ideographs outside this range do not count, nor does
        // Chinese punctuation; surrogates lie above it, so characters stored as pairs do not count
        // either.
        if (u >= 0x4E00 && u <= 0x9FA5) return true;
    }
    return false;
}

std::string GameHelper::GetUnicodeStr(std::string_view value) {
    if (!HasChinese(value)) return std::string(value);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char16_t u : ToUtf16(value)) {
        // "\u", then the high byte and the low byte as two lower-case digits each.
        out += "\\u";
        out.push_back(kHex[(u >> 12) & 0xF]);
        out.push_back(kHex[(u >> 8) & 0xF]);
        out.push_back(kHex[(u >> 4) & 0xF]);
        out.push_back(kHex[u & 0xF]);
    }
    return out;
}

// "{" key ":" value ("," key ":" value)* "}" over the pairs in order (an unpaired last key is
// left out), then without spaces, apostrophes, double quotes and backslashes. The server
// builds the same text, so it must not change here.
std::string GameHelper::GetPelvuSign(std::span<const std::string> keyValueList) {
    std::string text = "{";
    // Signed on purpose of the loop bound: an empty list makes length - 1 equal to -1, the loop
    // does not run and the text is "{}".
    const int length = static_cast<int>(keyValueList.size());
    for (int i = 0; i < length - 1; i += 2) {
        text += keyValueList[i];
        text += ':';
        text += GetUnicodeStr(keyValueList[i + 1]);
        // A comma is added when another full pair follows. With five strings the bound is 4: after
        // the first pair 2 < 4 adds one, after the second 4 < 4 does not, and the lone fifth
        // string leaves no trailing comma.
        if (i + 2 < length - 1) text += ',';
    }
    text += '}';
    // Runs over the finished text, so it also strips the backslashes GetUnicodeStr added. The key
    // "name" with the value U+4E2D ends as "{name:u4e2d}".
    std::erase_if(text, [](char c) { return c == ' ' || c == '\'' || c == '"' || c == '\\'; });
    return text;
}

std::string GameHelper::SortString(std::string_view input) {
    std::u16string units = ToUtf16(input);
    // Sorts 16-bit units by value, without regard to language: "{b:a}" becomes ":ab{}". Sorting
    // the UTF-8 bytes instead would tear multi-byte characters apart. A surrogate pair can be
    // separated here, and ToUtf8 then writes U+FFFD for the halves.
    std::sort(units.begin(), units.end());
    return ToUtf8(units);
}

std::string GameHelper::GetPelvuSignStr(std::span<const std::string> keyValueList) {
    // The order matters: the separators are added first and then sorted along with the rest.
    // Nothing is hashed here; the result is the plain sorted text.
    return SortString(GetPelvuSign(keyValueList));
}

std::string GameHelper::ReplaceSpace(std::string_view str) {
    // The replacement is the no-break space, at which text layout does not wrap a line. It takes
    // two bytes in UTF-8, so the result grows by one byte per space.
    return ReplaceAll(str, " ", "\u00A0");
}

// ---- arrays and lists ----

namespace {
size_t Length(int length) {
    // Without this check a negative length would turn into a huge unsigned one, and the allocation
    // would fail with a less telling error.
    if (length < 0) throw std::invalid_argument("a negative array length");
    return static_cast<size_t>(length);
}
}  // namespace

std::vector<int> GameHelper::CreateIntArray(int length) {
    // The elements start at zero, as they do in the float and double versions, and length 0 gives
    // an empty array.
    return std::vector<int>(Length(length));
}

std::vector<float> GameHelper::CreateFloatArray(int length) {
    return std::vector<float>(Length(length));
}

std::vector<double> GameHelper::CreateDoubleArray(int length) {
    return std::vector<double>(Length(length));
}

std::vector<std::string> GameHelper::CreateStringList(int length) {
    std::vector<std::string> list;
    // Reserves room without adding elements: the list starts empty whatever the length, unlike the
    // arrays above.
    list.reserve(Length(length));
    return list;
}

std::vector<std::string> GameHelper::WarpStringList(std::span<const std::string> arr) {
    // Makes an independent copy, whereas the Wrap functions for numbers are bound to Same and
    // return the script's own table.
    return std::vector<std::string>(arr.begin(), arr.end());
}

// ---- scripts ----

void GameHelper::BindFiles(lua::Module& m) {
    using Strings = std::vector<std::string>;
    // Functions taking views or spans are wrapped in lambdas so the binder can supply owned
    // strings and lists. GetMD5 has two overloads, and the explicit string_view picks the one for
    // text. The three existence and folder calls with Lenient arguments test "given" first, so
    // null does not reach the C++ method.
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("UseReleaseResource", &GameHelper::UseReleaseResource)
        .Static("IsFileValid", [](const std::string& p) { return IsFileValid(p); })
        .Static("GetFilePath", [](const std::string& p) { return GetFilePath(p); })
        .Static("GetLODPath", [](const std::string& p, int lod) { return GetLODPath(p, lod); })
        .Static("LoadGOFromResource",
                [](const std::string& name) { return LoadGOFromResource(name); })
        .Static("LoadVornWarLevel", [](const std::string& p) { return LoadVornWarLevel(p); })
        // A null path answers false, as an empty one does.
        .Static("IsFileExists",
                [](const lua::Lenient<std::string>& p) { return p.given && IsFileExists(p.value); })
        .Static("IsDirExists",
                [](const lua::Lenient<std::string>& p) { return p.given && IsDirExists(p.value); })
        .Static("DeleteFile", [](const std::string& p) { return DeleteFile(p); })
        .Static("CreateDir",
                [](const lua::Lenient<std::string>& p) { return p.given && CreateDir(p.value); })
        .Static("CreateDirByFilePath", [](const std::string& p) { return CreateDirByFilePath(p); })
        .Static("FileCopy", [](const std::string& src, const std::string& dest,
                               bool overwrite) { FileCopy(src, dest, overwrite); })
        .Static("DeleteDir", [](const std::string& p) { return DeleteDir(p); })
        .Static("GetMD5", [](const std::string& s) { return GetMD5(std::string_view(s)); })
        .Static("GetRsa",
                [](const std::string& input, const std::string& key) { return GetRsa(input, key); })
        .Static("GetPelvuSignStr", [](const Strings& list) { return GetPelvuSignStr(list); })
        .Static("ReplaceSpace", [](const std::string& s) { return ReplaceSpace(s); })
        .Static("CreateIntArray", &GameHelper::CreateIntArray)
        .Static("WrapIntArray", &Same)
        .Static("CreateFloatArray", &GameHelper::CreateFloatArray)
        .Static("WrapFloatArray", &Same)
        .Static("CreateDoubleArray", &GameHelper::CreateDoubleArray)
        .Static("WrapDoubleArray", &Same)
        .Static("CreateStringList", &GameHelper::CreateStringList)
        .Static("WarpStringList", [](const Strings& arr) { return WarpStringList(arr); })
        .Static("GetStringList", &GameHelper::GetStringList)
        .Static("GetStrList", &GameHelper::GetStrList);
}

}  // namespace corva
