/*
 * Turns the native side's text messages into pictures for the scripts. The constructors register a
 * handler for each message name. The Android answer is JSON that names a file, which a routine
 * loads over several frames; the Base64 answer carries the picture itself and is decoded at once.
 * Both hand their texture, or null when it cannot be read, to PrivateTools::MeeeageToLua.
 * IOSAlbumCameraCom instead passes its messages on as text to the callbacks set on it.
 */
#include "client/platform/private_tools_com.h"

#include <rapidjson/document.h>

#include <optional>
#include <vector>

#include "client/platform/device.h"
#include "client/platform/private_tools.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "engine/web/web_request.h"

namespace corva {

namespace {

// Standard Base64 with "=" padding; white space is skipped. Null for anything else.
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    // acc collects six bits per symbol and bits counts those not yet written out. For "TWFu" the
    // values are 19, 22, 5 and 46: after the second, 12 bits are held, the top eight go out as
    // 0x4D and four remain. The whole text gives the bytes of "Man".
    uint32_t acc = 0;
    int bits = 0;
    int padding = 0;
    size_t symbols = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        ++symbols;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return std::nullopt;  // data after padding
        int v = value(c);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the low eight bits, so bits already written may stay in acc; the
            // unsigned shift drops them in time.
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    // Padding counts as symbols: "TQ==" passes and gives the single byte 0x4D, while "TQ" is
    // refused. Empty text passes and gives no bytes.
    if (symbols % 4 != 0 || padding > 2) return std::nullopt;
    return out;
}

}  // namespace

// ---- PrivateToolsCom ----

PrivateToolsCom::PrivateToolsCom() {
    RegisterMessage("callback_android_GetPhotoImage_msg",
                    [this](const std::string& s) { callback_android_GetPhotoImage_msg(s); });
    RegisterMessage("callback_PickImage_With_Base64",
                    [this](const std::string& s) { callback_PickImage_With_Base64(s); });
    RegisterMessage("callback_imageSavedToAlbum",
                    [this](const std::string& s) { callback_imageSavedToAlbum(s); });
}

void PrivateToolsCom::Start() {
    GameUtil::Device::Init();
}
void PrivateToolsCom::OnDestroy() {
    GameUtil::Device::Shutdown();
}
void PrivateToolsCom::OnApplicationPause(bool paused) {
    GameUtil::Device::OnApplicationPause(paused);
}

void PrivateToolsCom::callback_android_GetPhotoImage_msg(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::Log::Error("callback_android_GetPhotoImage_msg: the answer is not a JSON object");
        return;
    }
    sdk_json parsed;
    auto read = [&](const char* name, std::string& field) {
        auto it = doc.FindMember(name);
        // A member that is missing or not a string leaves its field empty and does not reject the
        // answer.
        if (it != doc.MemberEnd() && it->value.IsString()) field = it->value.GetString();
    };
    read("messgae_type", parsed.messgae_type);
    read("full_path", parsed.full_path);
    read("file_name", parsed.file_name);
    s_json = parsed;
    // The script is called here too, with null, so that it learns the request has ended.
    if (parsed.file_name == "0") {
        PrivateTools::GetInstance()->MeeeageToLua(nullptr);
        return;
    }
    StartRoutine(_LoadPhoto("file://" + parsed.full_path));
}

// The url is taken by value because the routine goes on after the caller's temporary string is
// gone; a reference would dangle after the first wait.
engine::Routine PrivateToolsCom::_LoadPhoto(std::string url) {
    auto request = engine::web::WebRequest::Get(url);
    auto op = request->SendWebRequest();
    while (!op->isDone()) co_await engine::NextFrame{};
    engine::Texture2D* picture = nullptr;
    if (request->result() != engine::web::Result::Success) {
        engine::Log::Error("photo answer: cannot read " + url + ": " + request->error());
    } else {
        auto bytes = request->data();
        auto* t = engine::NewAsset<engine::Texture2D>(1, 1);
        std::string error;
        if (t->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  bytes.size()),
                         &error)) {
            picture = t;
        } else {
            engine::Log::Error("photo answer: " + url + ": " + error);
            engine::DestroyAsset(t);
        }
    }
    // A failed read, a failed decode and a success all meet here, so the callback is reached once
    // per load.
    PrivateTools::GetInstance()->MeeeageToLua(picture);
}

void PrivateToolsCom::callback_PickImage_With_Base64(const std::string& text) {
    PrivateTools::GetInstance()->MeeeageToLua(IOSAlbumCameraCom::Base64StringToTexture2D(text));
}

// ---- IOSAlbumCameraCom ----

IOSAlbumCameraCom::IOSAlbumCameraCom() {
    RegisterMessage("PickImageCallBack_Base64",
                    [this](const std::string& s) { PickImageCallBack_Base64(s); });
    RegisterMessage("SaveImageToPhotosAlbumCallBack",
                    [this](const std::string& s) { SaveImageToPhotosAlbumCallBack(s); });
}

void IOSAlbumCameraCom::PickImageCallBack_Base64(const std::string& text) {
    // A message that arrives before a callback is set is dropped.
    if (CallBack_PickImage_With_Base64) CallBack_PickImage_With_Base64(text);
}

void IOSAlbumCameraCom::SaveImageToPhotosAlbumCallBack(const std::string& text) {
    if (CallBack_ImageSavedToAlbum) CallBack_ImageSavedToAlbum(text);
}

engine::Texture2D* IOSAlbumCameraCom::Base64StringToTexture2D(const std::string& base64) {
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(base64);
    // Tests whether decoding worked, not whether there are bytes: empty text gets past this and is
    // left to LoadImage.
    if (!bytes) {
        engine::Log::Error("Base64StringToTexture2D: the text is not Base64");
        return nullptr;
    }
    auto* texture = engine::NewAsset<engine::Texture2D>(4, 4);
    std::string error;
    if (!texture->LoadImage(*bytes, &error)) {
        engine::Log::Error("Base64StringToTexture2D: " + error);
        engine::DestroyAsset(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace corva
