-- The demo's entry: once "Main" runs, talk to the game server given in the settings, load
-- a template from a bundle, run a timer, then quit after a few seconds.
local Proto = require "Demo.Proto"
local Net = require "Demo.Net"

local QUIT_AFTER = 3.0
local GIVE_UP_AFTER = 15.0

local state = { time = 0, frames = 0, timer = false, template = false, network = false, done = false }

local function LoadTemplate()
    local helper = ResourceHelper.GetInstance()
    if not helper:Setup() then
        Demo.Fail("the resource map could not be read")
        return
    end
    local go = helper:LoadGameObject("Assets/Art/Demo/Banner.prefab")
    if go == nil then
        Demo.Fail("the template Assets/Art/Demo/Banner.prefab did not load")
        return
    end
    state.template = true
    Demo.Log(string.format("instantiated %s with %d children", go.name, go.transform.childCount))
end

function Main()
    Demo.Log("Main started")
    LoadTemplate()
    GameHelper.DelayedCall(0.5, function()
        state.timer = true
        Demo.Log("timer fired after 0.5 s")
    end)
    local main = GameMain.Get()
    if main.portAddress > 0 and Proto.Load() then
        state.network = true
        Net.Start(main.ipAddress, main.portAddress)
    else
        Demo.Log("no game server in the settings: the network round trips are skipped")
    end
end

local function Finished()
    return state.timer and state.template and (not state.network or (Net.pings > 0 and Net.large and Net.chunked))
end

function Update(dt, udt)
    if state.done then return end
    state.frames = state.frames + 1
    state.time = state.time + udt
    if Finished() and state.time >= QUIT_AFTER then
        state.done = true
        Demo.Log(string.format("all round trips done after %d frames; quitting", state.frames))
        Demo.Quit()
    elseif state.time >= GIVE_UP_AFTER then
        state.done = true
        Demo.Fail(string.format("gave up after %.0f s (timer %s, template %s, pings %d, large %s, chunked %s)",
            state.time, tostring(state.timer), tostring(state.template), Net.pings, tostring(Net.large),
            tostring(Net.chunked)))
        Demo.Quit()
    end
end

LuaGame = LuaGame or {}

function LuaGame.OnApplicationQuit()
    Demo.Log("goodbye")
end

function OnLevelWasLoaded(index) end
