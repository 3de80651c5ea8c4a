-- A few role units from a bundle template, registered with the controller registry and
-- walked to their targets; the log shows each arrival with its facing. A troop of a hero and
-- soldiers marches along three way-points and logs its arrival.
local Units = { arrived = 0, steps = 0, started = false, total = 0, marched = false }

local TEMPLATE = "Assets/Art/Demo/Role.prefab"
local ROUTES = {
    { id = "demo.scout", from = Vector3(0, 0, 0), to = Vector3(3, 0, 0) },
    { id = "demo.guard", from = Vector3(0, 0, 2), to = Vector3(0, 0, -2) },
    { id = "demo.runner", from = Vector3(-2, 0, -2), to = Vector3(1, 0, 2) },
}


local WAYPOINTS = { Vector3(0, 0, 2), Vector3(2, 0, 2), Vector3(2, 0, 0) }

local function Node(name, parent)
    local go = GameObject(name)
    if parent ~= nil then go.transform:SetParent(parent.transform, false) end
    return go
end

-- Kind 0 is the hero; kind 1 the soldiers, each with a formation slot.
local function StartMarch(helper, registry)
    local root = Node("demo.troop")
    local pivot = Node("positionNode", root)
    Node("rotationNode", pivot)
    Node("calcNode", Node("lastRotationNode", pivot))
    local troop = TroopController.New()
    troop.troopId = "demo.troop"
    troop:SetGameObject(root)
    troop:OnSpawn()
    local members = { { kind = 0, at = Vector3(0, 0, 0.5) },
                      { kind = 1, at = Vector3(-0.5, 0, -0.5) },
                      { kind = 1, at = Vector3(0.5, 0, -0.5) } }
    for i, member in ipairs(members) do
        local go = helper:LoadGameObject(TEMPLATE)
        if go == nil then
            Demo.Fail("the unit template " .. TEMPLATE .. " did not load")
            return
        end
        go.name = "demo.troop." .. i
        local unit = RoleController.New()
        unit:SetGameObject(go)
        troop:AddSoldier(unit, member.at, member.kind, 0, 0)
    end
    registry:Add("demo.troop", troop)
    -- Only the first push starts the march; the last one's callback is the one called.
    for i = 1, #WAYPOINTS - 1 do troop:PushMovePosition(WAYPOINTS[i], 3) end
    troop:PushMovePosition(WAYPOINTS[#WAYPOINTS], 3, false, function()
        local p = troop._positionNode.position
        Demo.Log(string.format("troop demo.troop marched %d way-points and arrived at (%.1f, %.1f, %.1f)",
            #WAYPOINTS, p.x, p.y, p.z))
        Units.marched = true
        registry:Remove("demo.troop")
    end)
end

function Units.Start()
    local helper = ResourceHelper.GetInstance()
    local registry = ControllerManager.GetInstance()
    RandomSequenceManager.SetRandomSequence(7, "2,1,2;1,3")
    for _, route in ipairs(ROUTES) do
        local go = helper:LoadGameObject(TEMPLATE)
        if go == nil then
            Demo.Fail("the unit template " .. TEMPLATE .. " did not load")
            return
        end
        go.name = route.id
        local unit = RoleController.New()
        unit:SetGameObject(go)
        unit.moveSpeed = 2
        go.transform.position = route.from
        unit:SetRandomSequenceAttack(7)
        local listener = go.transform:GetChild(0).gameObject:GetComponent("AnimationEventListener")
        AnimationEventMgr.AddAnimationEvent(listener, function(name) Units.steps = Units.steps + 1 end)
        registry:Add(route.id, unit)
        unit:MoveTo(route.to, true, 0)
        route.unit = unit
        Units.total = Units.total + 1
    end
    StartMarch(helper, registry)
    Units.started = true
    Demo.Log(string.format("registered %d unit controllers and sent them walking", Units.total))
end

function Units.Update()
    if not Units.started then return end
    local registry = ControllerManager.GetInstance()
    for _, route in ipairs(ROUTES) do
        local unit = route.unit
        if unit ~= nil and not route.done and not unit:IsMoving() then
            route.done = true
            Units.arrived = Units.arrived + 1
            local p = unit._transform.position
            local anim = unit._animator
            Demo.Log(string.format("%s arrived at (%.1f, %.1f, %.1f) facing %d, %d steps heard so far",
                route.id, p.x, p.y, p.z, math.floor(anim:GetFloat("orientation") + 0.5), Units.steps))
            registry:Remove(route.id)
            unit:Destroy()
        end
    end
end

function Units.Done()
    return Units.started and Units.arrived == Units.total and Units.marched
end

return Units
