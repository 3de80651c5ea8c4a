-- A pack-battle level from its asset: three troop groups march its line on the worker pool.
-- The pool is left running: the quit stops and joins its workers.
local PackBattle = { groups = {}, done = false, started = false, frames = 0 }

local LEVEL = "Assets/Levels/Demo/VornWar.asset"

function PackBattle.Start()
    local level = GameHelper.LoadVornWarLevel(LEVEL)
    if level == nil then
        Demo.Fail("the pack-battle level " .. LEVEL .. " did not load")
        return
    end
    local info = level.levelInfo
    local line = info.marchLines[1]
    for i = 1, 3 do
        local group = GameObject("demo.troop" .. i):AddComponent("VornWarTroopGroup")
        group.moveSpeed = 4 + i
        group:SetMarchLine(line)
        PackBattle.groups[i] = group
    end
    PackBattle.started = true
    Demo.Log(string.format("pack battle %s: %d groups of %d on line %s", info.id,
        #PackBattle.groups, #line.ctrlPoints[1].subPoss, line.key))
end

function PackBattle.Update()
    if not PackBattle.started or PackBattle.done then return end
    PackBattle.frames = PackBattle.frames + 1
    local first = PackBattle.groups[3]
    if first.IsArrived or PackBattle.frames >= 90 then
        PackBattle.done = true
        local pose = first:GetMemberPosAndRot(0)
        Demo.Log(string.format("pack battle: troop 3 at point %d after %d frames, member 1 at (%.1f, %.1f)",
            first.curIndex, PackBattle.frames, pose.Pos.x, pose.Pos.z))
    end
end

function PackBattle.Done()
    return PackBattle.done
end

return PackBattle
