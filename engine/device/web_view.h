#pragma once
// An in-app web view: configuration, page load, the close, page-finished and message
// handlers, fade in and hide. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/device/service.h"

namespace engine::device {

struct WebViewConfig {
    float backgroundColor[4] = {1, 1, 1, 1};
    bool supportMultipleWindows = false;
    bool showToolbar = false;
    bool toolbarAtTop = true;
    bool toolbarAnimated = true;
    bool toolbarAdjustsInset = true;
    bool wideViewPort = false;
    bool zoomEnabled = false;
    bool loadWithOverviewMode = false;
};

struct WebViewMessage {
    std::string rawMessage;
    std::string path;
};

class WebView {
  public:
    virtual ~WebView() = default;
    virtual void Configure(const WebViewConfig& config) = 0;
    virtual void Load(std::string_view url) = 0;
    virtual std::string url() const = 0;
    // Answers whether the view may close.
    virtual void OnShouldClose(std::function<bool()> handler) = 0;
    virtual void OnPageFinished(
        std::function<void(int statusCode, const std::string& url)> handler) = 0;
    virtual void OnMessageReceived(std::function<void(const WebViewMessage&)> handler) = 0;
    virtual void Show(float fadeSeconds, bool edgeTransition) = 0;
    virtual void Hide() = 0;
    // Removes the view at once.
    virtual void Destroy() = 0;
};

class WebViewService : public Service<WebViewService> {
  public:
    virtual ~WebViewService() = default;
    virtual void SetAllowJavaScriptOpenWindow(bool allow) = 0;
    virtual std::shared_ptr<WebView> Create() = 0;

    static std::shared_ptr<WebViewService> MakeDesktop();
};

}  // namespace engine::device
