#pragma once
// Where a web request puts the response body.
//
// DownloadHandlerBuffer and DownloadHandlerFile take the body on the transfer thread and are
// read on the main thread once the request is done. A DownloadHandlerScript subclass gets
// its hooks called on the main thread, from engine::web::PumpCompletions(), in this order:
// ReceiveContentLength (when the response announces one), ReceiveData per piece,
// CompleteContent (only when the whole body arrived). A hook may abort its request but must
// not destroy it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::web {

class WebRequest;

class DownloadHandler {
  public:
    virtual ~DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    // The body. Read it once the request is done: until then the transfer thread may still
    // be writing a built-in handler.
    std::span<const std::byte> data() const { return GetData(); }
    std::string text() const;
    // Set when CompleteContent ran.
    bool isDone() const { return done_; }
    // Why the handler refused the body ("" when it did not).
    const std::string& error() const { return error_; }

  protected:
    DownloadHandler() = default;

    // Takes one piece of the body; false stops the request with a data-processing error.
    virtual bool ReceiveData(std::span<const std::byte> data) = 0;
    virtual void ReceiveContentLength(uint64_t length) {}
    // The whole body has arrived.
    virtual void CompleteContent() {}
    // 0..1, or negative to let the request compute it from the byte counts.
    virtual float GetProgress() const { return -1.0f; }
    virtual std::span<const std::byte> GetData() const { return {}; }

    // Records why the body was refused; the request reports it.
    void SetError(std::string why) { error_ = std::move(why); }

  private:
    friend struct RequestAccess;
    // Main thread, before the transfer starts; false (with SetError) fails the request.
    virtual bool Prepare() { return true; }
    // The request ended without CompleteContent (failed or aborted).
    virtual void Abandon(bool aborted) {}
    virtual bool CalledOnMainThread() const { return false; }

    bool done_ = false;
    std::string error_;
};

// Keeps the body in memory, up to a limit (a body beyond it fails the request).
class DownloadHandlerBuffer final : public DownloadHandler {
  public:
    static constexpr size_t kDefaultLimit = size_t{1} << 30;
    explicit DownloadHandlerBuffer(size_t limit = kDefaultLimit) : limit_(limit) {}

  private:
    bool ReceiveData(std::span<const std::byte> data) override;
    void ReceiveContentLength(uint64_t length) override;
    std::span<const std::byte> GetData() const override { return bytes_; }

    size_t limit_;
    std::vector<std::byte> bytes_;
};

// Streams the body into a file, creating missing folders. The file is opened (emptied, or
// appended to) when the request is sent.
class DownloadHandlerFile final : public DownloadHandler {
  public:
    explicit DownloadHandlerFile(std::filesystem::path path, bool append = false);
    ~DownloadHandlerFile() override;

    const std::filesystem::path& path() const { return path_; }
    // Delete the file when the request is aborted.
    bool removeFileOnAbort = false;

  private:
    bool Prepare() override;
    bool ReceiveData(std::span<const std::byte> data) override;
    void CompleteContent() override;
    void Abandon(bool aborted) override;
    void Close();

    std::filesystem::path path_;
    bool append_;
    std::FILE* file_ = nullptr;
};

// Base of handlers written in client code. With a preallocated buffer every piece is
// copied into it and ReceiveData sees at most buffer-size bytes at a time (a view into the
// buffer); without one, pieces are handed over as they arrive.
class DownloadHandlerScript : public DownloadHandler {
  public:
    DownloadHandlerScript() = default;
    explicit DownloadHandlerScript(std::vector<std::byte> preallocatedBuffer)
        : buffer_(std::move(preallocatedBuffer)) {}

    size_t bufferSize() const { return buffer_.size(); }

  protected:
    bool ReceiveData(std::span<const std::byte> data) override { return true; }

  private:
    friend struct RequestAccess;
    bool CalledOnMainThread() const final { return true; }
    std::vector<std::byte> buffer_;
};

// A request body held in memory.
class UploadHandlerRaw {
  public:
    explicit UploadHandlerRaw(std::span<const std::byte> data) : data_(data.begin(), data.end()) {}
    explicit UploadHandlerRaw(std::string_view data);

    std::span<const std::byte> data() const { return data_; }
    // Sent as Content-Type unless the request sets that header itself.
    std::string contentType = "application/octet-stream";

  private:
    std::vector<std::byte> data_;
};

}  // namespace engine::web
