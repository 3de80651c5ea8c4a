#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lua {
class Module;
}

namespace corva {

// Why a link closed; the numbers are what the scripts compare against.
enum class DisType : int {
    Initiative = 0,
    ConnTimeout = 1,
    ConnException = 2,
    Exception = 3,
    RecvError = 4,
};

std::string_view DisTypeName(DisType type);

namespace Network {

class IMessage {
  public:
    virtual ~IMessage() = default;
    virtual bool IsShapeMessage() const = 0;
};

// One received message, as handed to the scripts.
class ProtoMessage : public IMessage {
  public:
    using WallClock = std::chrono::system_clock;

    ProtoMessage() = default;
    ProtoMessage(uint16_t op, bool isGameServer, WallClock::time_point time,
                 std::vector<uint8_t> data)
        : op(op), isGameServer(isGameServer), time(time), data(std::move(data)) {}

    bool IsShapeMessage() const override { return false; }
    // Whole milliseconds since the message was queued, on the monotonic clock.
    int64_t AgeMs(
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - queuedAt).count();
    }
    // Network.ProtoMessage and the DisType table.
    static void Bind(lua::Module& m);

    uint16_t op = 0;
    bool isGameServer = false;
    // Local wall-clock time at which the message was queued.
    WallClock::time_point time{};
    std::vector<uint8_t> data;
    // Monotonic queue time: the age handed to the scripts must not jump with the wall clock.
    std::chrono::steady_clock::time_point queuedAt = std::chrono::steady_clock::now();
};

}  // namespace Network
}  // namespace corva
