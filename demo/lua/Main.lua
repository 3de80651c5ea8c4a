-- The demo's entry: once "Main" runs, talk to the game server given in the settings, load
-- a template from a bundle, run a timer, tap an OK button with scripted touches, show a
-- 200-row list and scroll it to row 100, cast a skill, then quit after a few seconds.
local Proto = require "Demo.Proto"
local Net = require "Demo.Net"
local Map = require "Demo.Map"
local Units = require "Demo.Units"
local Combat = require "Demo.Combat"
local CutScene = require "Demo.CutScene"
local PackBattle = require "Demo.PackBattle"
local Runner = require "Demo.Runner"

local QUIT_AFTER = 3.0
local GIVE_UP_AFTER = 15.0

local state = { time = 0, frames = 0, timer = false, template = false, network = false, done = false,
                button = nil, clicked = false, tapAt = 1.0, welcome = nil, typeAt = 0.3, typed = false,
                listed = false, nameField = nil, masked = false }

-- Localised texts by key, in the player's language (the demo has English only).
local TEXTS = { demo_welcome = "Welcome, {0}!", demo_rank = "Commander" }
function GetLanguage(key)
    return TEXTS[key]
end

-- A label fills itself from its key in its first frame; a moment later it is typed out.
local function PlaceWelcome(helper)
    local go = helper:LoadGameObject("Assets/Art/Demo/Welcome.prefab")
    local canvas = GameObject.Find("UI/Canvas")
    if go == nil or canvas == nil then
        Demo.Fail("the welcome label template did not load")
        return
    end
    go.transform:SetParent(canvas.transform, false)
    -- Above the OK button, and not in the way of its tap.
    go.transform.anchoredPosition = Vector2(0, 120)
    state.welcome = go
end

local function TypeWelcome()
    local label = state.welcome:GetComponent("MeshText")
    local typer = state.welcome:GetComponent("TypeTextComponent")
    Demo.Log("localised label: " .. label.text)
    typer:AddFinishCallback(function()
        state.typed = true
        Demo.Log("typed: " .. label.text)
    end)
    typer:SetText(label.text, 0.02)
end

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

-- A list of 200 rows beside the button; its row template loads on its own from the bundle.
-- Once it is in, the list scrolls to row 100 and says which rows it shows.
local function PlaceList(helper)
    local go = helper:LoadGameObject("Assets/Art/Demo/List.prefab")
    local canvas = GameObject.Find("UI/Canvas")
    if go == nil or canvas == nil then
        Demo.Fail("the list template did not load")
        return
    end
    go.transform:SetParent(canvas.transform, false)
    local list = go:GetComponent("TableView")
    local size = Vector2(220, 400)
    go.transform.sizeDelta = size
    go.transform.anchoredPosition = Vector2(-400, 0)  -- clear of the button
    list.viewport.sizeDelta = size
    list.content.sizeDelta = size
    local filled = 0
    list.cellCreateCall = function(view, cell)
        filled = filled + 1
        cell.UserData = "row " .. cell:GetIndex()
    end
    list.ReloadedCall = function()
        Demo.Log(string.format("list of %d rows shows %d cells, %d per row", list.numOfCell,
            #list:GetAllUsedCells(), list.numCellsPerRow))
        list.rollCellsCall = function(index)
            local first = list:GetAllUsedCells()[1]
            Demo.Log(string.format("list scrolled to row %d: the first cell shown is %s, %d cells filled",
                index, tostring(first.UserData), filled))
            state.listed = true
        end
        list:SetPositionInViewByIndexWithAnimation(100, 0, 0.4)
    end
    list:ReloadData()
end

-- A tab bar whose tabs dim through their state changers; the script turns tab 1 on.
local function PlaceTabs(helper)
    local go = helper:LoadGameObject("Assets/Art/Demo/Tabs.prefab")
    local canvas = GameObject.Find("UI/Canvas")
    if go == nil or canvas == nil then
        Demo.Fail("the tab bar template did not load")
        return
    end
    go.transform:SetParent(canvas.transform, false)
    go.transform.localPosition = Vector3(0, 250, 0)  -- above the OK button, clear of its tap
    local bar = go:GetComponent("ToggleGroupEx")
    bar:Init(function(index) Demo.Log("tab " .. index .. " on") end, function(index) end, nil)
    bar:TurnOnToggle(1)
    local dimmed = bar:GetToggle(0).gameObject:GetComponent("Image").color.r
    Demo.Log(string.format("tab bar shows tab 1 (tab 0 dimmed to %.1f)", dimmed))
end

-- A name field that masks banned words whenever its text changes; the list is read and
-- compiled on the worker, and the field is filled once it is ready.
local function PlaceNameField()
    if not IllegalWords.Load(LuaConst.luaResDir .. "/Demo/banned_words.txt") then
        Demo.Fail("the banned-word list is missing")
        return
    end
    state.nameField = GameObject("NameField"):AddComponent("InputFieldEx")
end

local function FillNameField()
    local loaded = IllegalWords.loadState
    if loaded == IllegalWords.LoadState.Failed then
        state.nameField = nil
        Demo.Fail("the banned-word list could not be loaded")
    elseif loaded == IllegalWords.LoadState.Ready then
        state.nameField.text = "you are bad"
        state.masked = true
        Demo.Log("name field shows: " .. state.nameField.text)
    end
end

-- A radar chart of six stats, shaded bottom to top, left of the tab bar.
local function PlaceStats(helper)
    local go = helper:LoadGameObject("Assets/Art/Demo/Stats.prefab")
    local canvas = GameObject.Find("UI/Canvas")
    if go == nil or canvas == nil then
        Demo.Fail("the stats template did not load")
        return
    end
    go.transform:SetParent(canvas.transform, false)
    go.transform.localPosition = Vector3(-300, 250, 0)
    local radar = go:GetComponent("RadarChart")
    radar:ChangeVertexCount(6)
    radar.Weights = {1, 0.8, 0.6, 0.9, 0.5, 0.7}
    GameHelper.ForceRebuildLayoutImmediate(go:GetComponent("RectTransform"))
    local corners = GameHelper.GetRectCorners(go:GetComponent("RectTransform"), false)
    Demo.Log(string.format("radar chart of %d stats drawn in a %d-wide box", #radar.Weights,
        corners[3].x - corners[1].x))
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
    GameHelper.SetRenderSortingOrder(go, 10)
    GameHelper.SetRendersColor(go, Color.white(), "_Color")
    Demo.Log(string.format("banner drawn in sorting order 10, its right at %.0f degrees",
        GameHelper.VectorToAngle(GameHelper.AngelToVector(90))))
    PlaceButton(helper)
    PlaceWelcome(helper)
    PlaceList(helper)
    PlaceTabs(helper)
    PlaceNameField()
    PlaceStats(helper)
end

function Main()
    Demo.Log("Main started")
    LoadTemplate()
    Map.Show()
    Units.Start()
    Combat.Start()
    CutScene.Start()
    PackBattle.Start()
    ArCameraHelper.CheckArSupport(function(arState)
        Demo.Log("AR session state " .. arState .. " (1: no AR on this device)")
    end)
    Runner.Start()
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
    return state.timer and state.template and state.clicked and state.typed and state.listed and state.masked and Units.Done() and Combat.Done() and CutScene.Done() and PackBattle.Done() and (not state.network or (Net.pings > 0 and Net.large and Net.chunked))
end

function Update(dt, udt)
    if state.done then return end
    Units.Update()
    PackBattle.Update()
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
    if state.welcome ~= nil and state.typeAt ~= nil and state.time >= state.typeAt then
        state.typeAt = nil
        TypeWelcome()
    end
    if state.nameField ~= nil and not state.masked then FillNameField() end
    if Finished() and state.time >= QUIT_AFTER then
        state.done = true
        Demo.Log(string.format("all round trips done after %d frames; quitting", state.frames))
        Demo.Quit()
    elseif state.time >= GIVE_UP_AFTER then
        state.done = true
        Demo.Fail(string.format("gave up after %.0f s (timer %s, template %s, clicked %s, typed %s, listed %s, masked %s, pings %d, large %s, chunked %s)",
            state.time, tostring(state.timer), tostring(state.template), tostring(state.clicked),
            tostring(state.typed), tostring(state.listed), tostring(state.masked), Net.pings,
            tostring(Net.large), tostring(Net.chunked)))
        Demo.Quit()
    end
end

LuaGame = LuaGame or {}

function LuaGame.OnApplicationQuit()
    Demo.Log("goodbye")
end

function OnLevelWasLoaded(index) end
