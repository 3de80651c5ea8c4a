// The script-visible members, each called once from a fixture script in a real VM.

#include <gtest/gtest.h>
#include <httplib.h>

#include "client/core/core_fixture.h"
#include "client/net/http_request.h"
#include "client/net/network_manager.h"
#include "client/net/proto_message.h"
#include "engine/render/texture2d.h"
#include "lua/binder.h"
#include "net_test_util.h"
#include "tools/gameserver/game_server.h"

namespace corva {
namespace {

// Runs Lua scripts against servers on the loopback address and checks the results from C++. A test
// starts its servers, binds the classes into a fresh VM, passes the ports in as globals and runs
// the script; it then pumps MainThreadActionQueue until the awaited results or events have
// arrived. NetworkManager is a shared instance, so each test ends by destroying its connections
// and clearing the queue.
class NetBindingsTest : public testing::CoreTest {};

TEST_F(NetBindingsTest, FixtureScriptReachesEveryMember) {
    gameserver::GameServer game;
    const int port = game.Start();
    ASSERT_NE(port, 0);
    httplib::Server plain;
    httplib::SSLServer secure((std::string(CORVA_FIXTURES) + "/net/tls/server.pem").c_str(),
                              (std::string(CORVA_FIXTURES) + "/net/tls/server.key").c_str());
    for (httplib::Server* s : {&plain, static_cast<httplib::Server*>(&secure)}) {
        // Closes each connection after one response, so no idle one keeps a server thread busy.
        s->set_keep_alive_max_count(1);
        // One handler serves both servers. A post to the root gets status 201 and an XML key, and
        // other paths get 200 and "pong"; the S3 result checked below ends in that same k.
        s->Post(".*", [](const httplib::Request& req, httplib::Response& res) {
            res.status = req.path == "/" ? 201 : 200;
            res.set_content(req.path == "/" ? "<PostResponse><Key>k</Key></PostResponse>" : "pong",
                            "text/plain");
        });
    }
    // Binding here, before the threads start, makes the chosen ports known in time to hand them to
    // the script.
    const int httpPort = plain.bind_to_any_port("127.0.0.1");
    const int tlsPort = secure.bind_to_any_port("127.0.0.1");
    std::thread t1([&] { plain.listen_after_bind(); });
    std::thread t2([&] { secure.listen_after_bind(); });
    HttpRequest::caFile = std::string(CORVA_FIXTURES) + "/net/tls/ca.pem";

    {
        // The VM lives in this inner block, so it is gone before the manager is destroyed and the
        // queue cleared.
        lua::State state;
        lua::Module m(state);
        Network::ProtoMessage::Bind(m);
        NetworkManager::Bind(m);
        HttpRequest::Bind(m);
        // Textures are bound by their own owner; the script only needs to make one.
        lua::Class<engine::Texture2D>(m, "Texture2D").Ctor<int, int>();
        state.SetGlobal("PORT", port);
        state.SetGlobal("TLSPORT", tlsPort);
        state.SetGlobal("URL", "http://127.0.0.1:" + std::to_string(httpPort));
        const auto script = testing::ReadFile(std::string(CORVA_FIXTURES) + "/net/bindings.lua");
        const auto r = state.DoString(std::string(script.begin(), script.end()), "bindings.lua");
        ASSERT_TRUE(r.ok()) << r.Text();
        // The script returns before its requests have finished. The second function runs queued
        // actions on this thread between checks, and without it the callbacks that set the three
        // globals would not get their turn.
        ASSERT_TRUE(testing::WaitFor(
            [&] {
                return state.GetGlobal<std::string>("ASYNC") &&
                       state.GetGlobal<std::string>("OSS") && state.GetGlobal<std::string>("S3");
            },
            [] { MainThreadActionQueue::Process(); }));
        EXPECT_EQ(*state.GetGlobal<std::string>("ASYNC"), "pong");
        EXPECT_EQ(*state.GetGlobal<std::string>("OSS"), "param");
        EXPECT_EQ(*state.GetGlobal<std::string>("S3"), "param>>k");
        // The script changes this static through its binding; it is put back to "?" below so that
        // later tests do not inherit it.
        EXPECT_EQ(HttpRequest::queryString, "?x");
    }
    HttpRequest::queryString = "?";
    HttpRequest::caFile.clear();
    NetworkManager::GetInstance()->OnDestroy();
    MainThreadActionQueue::Clear();
    // Both servers must be stopped before the joins, since listen_after_bind does not return while
    // its server is running.
    plain.stop();
    secure.stop();
    t1.join();
    t2.join();
}

TEST_F(NetBindingsTest, ScriptsSendTheWholeUnsignedOpRange) {
    gameserver::GameServer game;
    const int port = game.Start(0, false);
    ASSERT_NE(port, 0);
    bool connected = false;
    CorvaMain::Instance()->Subscribe("Network_OnConnected",
                                     Delegate<void(const std::string&, int, bool)>(
                                         [&](const std::string&, int, bool) { connected = true; }));
    {
        lua::State state;
        lua::Module m(state);
        NetworkManager::Bind(m);
        state.SetGlobal("PORT", port);
        auto r = state.DoString("NetworkManager.GetInstance():SendConnect('127.0.0.1', PORT, true)",
                                "c");
        ASSERT_TRUE(r.ok()) << r.Text();
        // The script that follows sends at once, so the link has to be up first.
        ASSERT_TRUE(
            testing::WaitFor([&] { return connected; }, [] { MainThreadActionQueue::Process(); }));
        // Ops travel as unsigned 16-bit values, so -2 arrives as 65536 - 2 = 65534, while 65536
        // does not fit and must raise an error. pcall takes the method and its self argument
        // separately, which is why nm is passed explicitly.
        r = state.DoString(
            "local nm, key = NetworkManager.GetInstance(), '127.0.0.1:' .. PORT\n"
            "for _, op in ipairs({32767, 32768, 40000, 65535, -2}) do nm:SendMessage(key, op, 'x') "
            "end\n"
            "local ok, err = pcall(nm.SendMessage, nm, key, 65536, 'x')\n"
            "assert(not ok and err:find('out of range'), err)",
            "send");
        ASSERT_TRUE(r.ok()) << r.Text();
        // Five messages are expected for six attempts, as the refused op must not reach the
        // server.
        const auto got = game.WaitForMessages(5, std::chrono::seconds(10));
        std::vector<uint16_t> ops;
        for (const auto& msg : got) ops.push_back(msg.op);
        EXPECT_EQ(ops, (std::vector<uint16_t>{32767, 32768, 40000, 65535, 65534}));
    }
    NetworkManager::GetInstance()->OnDestroy();
    MainThreadActionQueue::Clear();
}

}  // namespace
}  // namespace corva
