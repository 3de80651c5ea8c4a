#include "client/net/proto_message.h"

namespace corva {

std::string_view DisTypeName(DisType type) {
    switch (type) {
        case DisType::Initiative: return "Initiative";
        case DisType::ConnTimeout: return "ConnTimeout";
        case DisType::ConnException: return "ConnException";
        case DisType::Exception: return "Exception";
        case DisType::RecvError: return "RecvError";
    }
    return "Unknown";
}

}  // namespace corva
