/*
 * Gives link close reasons a printable name and registers them, together with the received-message
 * type, in a Lua module.
 */
#include "client/net/proto_message.h"

#include "lua/binder.h"

namespace corva {

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view DisTypeName(DisType type) {
    switch (type) {
        case DisType::Initiative:
            return "Initiative";
        case DisType::ConnTimeout:
            return "ConnTimeout";
        case DisType::ConnException:
            return "ConnException";
        case DisType::Exception:
            return "Exception";
        case DisType::RecvError:
            return "RecvError";
    }
    // Reached by a value outside the enumerators, such as 7 cast to DisType.
    return "Unknown";
}

namespace Network {

void ProtoMessage::Bind(lua::Module& m) {
    lua::Enum(m, "DisType",
              {{"Initiative", DisType::Initiative},
               {"ConnTimeout", DisType::ConnTimeout},
               {"ConnException", DisType::ConnException},
               {"Exception", DisType::Exception},
               {"RecvError", DisType::RecvError}});
    lua::Class<ProtoMessage>(m, "Network.ProtoMessage")
        .Ctor<>()
        .Field("op", &ProtoMessage::op)
        .Field("isGameServer", &ProtoMessage::isGameServer)
        .Field("data", &ProtoMessage::data)
        // Wall-clock milliseconds since the epoch.
        .Property(
            "time",
            [](const ProtoMessage& self) -> double {
                // A double holds whole milliseconds exactly up to 2^53, far beyond present-day
                // clock values.
                return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               self.time.time_since_epoch())
                                               .count());
            },
            [](ProtoMessage& self, double ms) {
                // The cast drops fractions, so 1500.9 is stored as 1500 ms. queuedAt stays
                // untouched, so setting the time does not change AgeMs.
                self.time =
                    WallClock::time_point(std::chrono::milliseconds(static_cast<int64_t>(ms)));
            })
        .Method("IsShapeMessage", &ProtoMessage::IsShapeMessage)
        .Method("AgeMs", [](const ProtoMessage& self) { return self.AgeMs(); });
}

}  // namespace Network
}  // namespace corva
