/*
 * Carries script calls, code chunks and a collection request to the CorvaMain hub, hands delayed
 * calls to Sched, and offers both to Lua. Calls take two routes: Call asks the hub for an answer
 * and returns it, while PublishCall only notifies and gives nothing back. Scripts come in through
 * Bind, whose wrapper for Call turns a Lua table into an ObjectArray and the results back into a
 * table.
 */
#include "client/scripting/game_helper.h"

#include "client/core/corva_main.h"
#include "client/core/hub_events.h"
#include "client/core/sched.h"
#include "client/scripting/lua_args.h"
#include "lua/binder.h"

namespace corva {

namespace {

// A Lua array (1 to its length) as an argument array; holes are nil.
ObjectArray FromLuaArray(lua_State* L, const lua::Table& t) {
    ObjectArray out;
    if (t.IsNil()) return out;
    const size_t n = t.Length();
    out.reserve(n);
    lua::detail::StackGuard g(L);
    for (size_t i = 1; i <= n; ++i) {
        // Table and element are pushed anew in each round, and lua_settop drops both once the
        // element is read, so the stack does not grow with the array.
        t.PushTo(L);
        lua_rawgeti(L, -1, static_cast<int>(i));
        out.push_back(LuaArgs::Read(L, -1));
        lua_settop(L, g.top);
    }
    return out;
}

}  // namespace

void GameHelper::Do(std::string_view lua) {
    CorvaMain::Instance()->Notify(HubEvents::Core_DoLua, std::string(lua));
}

std::optional<ObjectArray> GameHelper::Call(std::string_view funcName, const ObjectArray& args) {
    return CorvaMain::Instance()->Call<std::optional<ObjectArray>>(HubEvents::Core_CallLua.name,
                                                                   std::string(funcName), args);
}

void GameHelper::PublishCall(std::string_view funcName, ObjectArray args) {
    CorvaMain::Instance()->Notify(HubEvents::Core_CallLua, std::string(funcName), std::move(args));
}

void GameHelper::PlayAudio2D(std::string_view keyOrPath) {
    if (keyOrPath.empty()) return;
    // The match may stand anywhere in the text: "Assets/a.ogg" and "x/Assets/a.ogg" both go by
    // path, while "click" goes by key.
    if (keyOrPath.find("Assets/") != std::string_view::npos) {
        CallLuaFunction("PlayAudio2DByPath", keyOrPath);
    } else {
        CallLuaFunction("PlayAudio2D", keyOrPath);
    }
}

void GameHelper::GameGC() {
    CorvaMain::Instance()->Notify(HubEvents::Logic_GameGC);
}

int GameHelper::DelayedCall(float delayS, Action cb) {
    return Sched::Instance()->DelayedCall(delayS, std::move(cb));
}

void GameHelper::RemoveTimer(int id) {
    Sched::Instance()->RemoveTimer(id);
}

void GameHelper::Bind(lua::Module& m) {
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("Do", [](const std::string& code) { Do(code); })
        .Static("Call",
                [](lua_State* L, const std::string& name, const lua::Table& args) -> lua::Value {
                    std::optional<ObjectArray> r = Call(name, FromLuaArray(L, args));
                    // No answer gives a default value, while a function that ran without results
                    // gives an empty table.
                    if (!r) return {};
                    lua::detail::StackGuard g(L);
                    lua_createtable(L, static_cast<int>(r->size()), 0);
                    for (size_t i = 0; i < r->size(); ++i) {
                        LuaArgs::Push(L, (*r)[i]);
                        // lua_rawseti pops the value just pushed, which leaves the table on top
                        // for the next round. Lua arrays start at 1, so result 0 goes to key 1.
                        lua_rawseti(L, -2, static_cast<int>(i + 1));
                    }
                    return lua::Value::At(L, -1);
                })
        // Null or not a text: no sound.
        .Static("PlayAudio2D",
                [](const lua::Lenient<std::string>& key) {
                    if (key.given) PlayAudio2D(key.value);
                })
        .Static("GameGC", &GameHelper::GameGC)
        .Static("DelayedCall",
                [](float delayS, const lua::Function<void()>& cb) {
                    // Refused before a timer exists, so the error meets the call that caused it
                    // instead of appearing when the delay ends.
                    if (!cb) throw lua::Error("DelayedCall needs a function");
                    return DelayedCall(delayS, Action(cb));
                })
        .Static("RemoveTimer", &GameHelper::RemoveTimer);
    BindRender(m);
    BindFiles(m);
    BindDevice(m);
    BindUi(m);
}

}  // namespace corva
