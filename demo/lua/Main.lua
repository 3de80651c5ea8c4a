-- The demo's entry: once "Main" runs, talk to the game server given in the settings, load
-- a template from a bundle, run a timer, tap an OK button with scripted touches, then quit
-- after a few seconds.
local Proto = require "Demo.Proto"
local Net = require "Demo.Net"
local Map = require "Demo.Map"

local QUIT_AFTER = 3.0
local GIVE_UP_AFTER = 15.0

local state = { time = 0, frames = 0, timer = false, template = false, network = false, done = false,
                button = nil, clicked = false, tapAt = 1.0 }

-- The OK button sits in the middle of the screen canvas; a touch goes down there at tapAt
-- seconds (past the button's first click interval) and comes up the frame after.
local function PlaceButton(helper)
    local go = helper:LoadGameObject("Assets/Art/Demo/OkButton.prefab")
    local canvas = GameObject.Find("UI/Canvas")
    if go == nil or canvas == nil then
        Demo.Fail("the OK button template did not load")
        return
    end
    go.transform:SetParent(canvas.transform, false)
    local button = go:GetComponent("ButtonEx")
    button.clickSound = "ui_click"
    button:AddClickEvent(function()
        state.clicked = true
        Demo.Log("OK button clicked by a scripted tap")
    end, nil)
    state.button = button
end

-- Click sounds reach the scripts through the hub.
function PlayAudio2D(key)
    Demo.Log("click sound " .. key)
end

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
    PlaceButton(helper)
end

function Main()
    Demo.Log("Main started")
    LoadTemplate()
    Map.Show()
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
    return state.timer and state.template and state.clicked and (not state.network or (Net.pings > 0 and Net.large and Net.chunked))
end

function Update(dt, udt)
    if state.done then return end
    state.frames = state.frames + 1
    state.time = state.time + udt
    if state.button ~= nil and state.tapAt ~= nil and state.time >= state.tapAt then
        Input.ScriptTouchNextFrame(0, Screen.width / 2, Screen.height / 2, 0)
        state.tapAt = nil
        state.lift = true
    elseif state.lift then
        Input.ScriptTouchNextFrame(0, Screen.width / 2, Screen.height / 2, 3)
        state.lift = false
    end
    if Finished() and state.time >= QUIT_AFTER then
        state.done = true
        Demo.Log(string.format("all round trips done after %d frames; quitting", state.frames))
        Demo.Quit()
    elseif state.time >= GIVE_UP_AFTER then
        state.done = true
        Demo.Fail(string.format("gave up after %.0f s (timer %s, template %s, clicked %s, pings %d, large %s, chunked %s)",
            state.time, tostring(state.timer), tostring(state.template), tostring(state.clicked), Net.pings,
            tostring(Net.large), tostring(Net.chunked)))
        Demo.Quit()
    end
end

LuaGame = LuaGame or {}

function LuaGame.OnApplicationQuit()
    Demo.Log("goodbye")
end

function OnLevelWasLoaded(index) end
