/*
 * Publishes the web request classes to Lua, mostly by handing member functions straight to the
 * binder. Lambdas stand in where a script needs different behaviour or types from the C++ member.
 * A script builds or obtains a WebRequest, configures it, calls SendWebRequest and then follows
 * the returned operation or the request's own properties.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/web/web_bind.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace engine {

namespace {

void BindWeb(lua::Module& m) {
    using engine::web::Result;
    using engine::web::WebRequest;
    using engine::web::WebRequestAsyncOperation;
    using Op = WebRequestAsyncOperation;
    // No constructor is bound: a script gets an operation from SendWebRequest.
    lua::Class<Op>(m, "WebRequestAsyncOperation")
        .Property("isDone", &Op::isDone)
        .Property("progress", &Op::progress)
        .Property("webRequest", &Op::webRequest)
        // Runs on the main thread when the request finishes; at once when it already has.
        .Method("OnCompleted", [](Op& op, std::function<void(Op&)> callback) {
            // The C++ method silently ignores an empty callback; here a script gets an error at
            // the call that made the mistake.
            if (!callback) throw std::invalid_argument("OnCompleted needs a function");
            op.OnCompleted(std::move(callback));
        });

    // The setters bound here throw once the request has been sent. The timeout setter is a lambda
    // because SetTimeout has two overloads, and scripts use the one in whole seconds.
    lua::Class<WebRequest>(m, "WebRequest")
        .Enum("Result", {{"InProgress", Result::InProgress},
                         {"Success", Result::Success},
                         {"ConnectionError", Result::ConnectionError},
                         {"ProtocolError", Result::ProtocolError},
                         {"DataProcessingError", Result::DataProcessingError}})
        .Ctor<std::string, std::string>()
        .Static("Get", &WebRequest::Get)
        .Static("Head", &WebRequest::Head)
        .Static("Post", &WebRequest::Post)
        .Property("url", &WebRequest::url, &WebRequest::SetUrl)
        .Property("method", &WebRequest::method, &WebRequest::SetMethod)
        .Property("timeout", &WebRequest::timeout,
                  [](WebRequest& r, int seconds) { r.SetTimeout(seconds); })
        .Property("redirectLimit", &WebRequest::redirectLimit, &WebRequest::SetRedirectLimit)
        .Property("isDone", &WebRequest::isDone)
        .Property("result", &WebRequest::result)
        .Property("responseCode", &WebRequest::responseCode)
        .Property("error", &WebRequest::error)
        .Property("downloadProgress", &WebRequest::downloadProgress)
        .Property("uploadProgress", &WebRequest::uploadProgress)
        .Property("downloadedBytes", &WebRequest::downloadedBytes)
        .Property("uploadedBytes", &WebRequest::uploadedBytes)
        .Property("text", &WebRequest::text)
        .Property("data",
                  [](const WebRequest& r) {
                      const auto d = r.data();
                      // The bytes are copied with their explicit length, so zero bytes inside a
                      // body survive and the script does not hold a view into the request's
                      // memory.
                      return std::string(reinterpret_cast<const char*>(d.data()), d.size());
                  })
        .Method("SetRequestHeader", &WebRequest::SetRequestHeader)
        .Method("GetRequestHeader", &WebRequest::GetRequestHeader)
        .Method("GetResponseHeader", &WebRequest::GetResponseHeader)
        .Method("SendWebRequest", &WebRequest::SendWebRequest)
        .Method("Abort", &WebRequest::Abort);
}

}  // namespace

void BindWebTypes(lua::Module& m) {
    BindWeb(m);
}

}  // namespace engine
