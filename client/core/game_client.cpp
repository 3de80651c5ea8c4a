/*
 * Keeps the installed client and forgets it once the engine object behind it is destroyed.
 */
#include "client/core/game_client.h"

namespace corva {

void GameClient::Set(IGameClient* client) {
    _client = client;
    auto* object = dynamic_cast<engine::Object*>(client);
    sOwner = object;
    // Lets Get tell a destroyed owner from a client that never was an engine object.
    sTracked = object != nullptr;
}

IGameClient* GameClient::Get() {
    if (sTracked && !sOwner) {
        _client = nullptr;
        sTracked = false;
    }
    return _client;
}

IGameSetting* GameClient::Setting() {
    return dynamic_cast<IGameSetting*>(Get());
}

}  // namespace corva
