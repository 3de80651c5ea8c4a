// The loopback game server of tools/gameserver, built into the tests that talk to it.
#include "tools/gameserver/game_server.cpp"  // NOLINT(bugprone-suspicious-include)
