-- A runner's character on a character controller running over the course's ground, and a
-- barrage shooter's bullet that reports the end of its flight: one log line each.
local Runner = {}

function Runner.Start()
    local ground = GameObject("demo.course")
    ground.layer = 20
    ground:AddComponent("PlaneCollider")
    local hero = GameObject("demo.runner")
    hero.transform.position = Vector3(0, 1, 0)
    local model = GameObject("demo.runner.model")
    model.transform:SetParent(hero.transform, false)
    local agent = hero:AddComponent("ParkourGameActorAgent")
    agent.controller = hero:AddComponent("CharacterController")
    agent:SetModelTransform(model.transform)
    agent:SetExpectSpeed(Vector3(0, 0, 4))
    local landed = false
    agent.onColliderEnter = function(hit)
        if landed then return end
        landed = true
        Demo.Log(string.format("runner touches %s at z %.2f", hit.gameObject.name,
            hero.transform.position.z))
    end
    local bullet = GameObject("demo.bullet"):AddComponent("BarrageShotBullet")
    bullet.id = "demo-shot"
    bullet.targetDistance = 6
    bullet.speed = 12
    local ended = false
    bullet.onAutoDestroyEvent = function(id)
        if ended then return end
        ended = true
        Demo.Log(string.format("barrage bullet %s ended after %.1f units", id, bullet.moveDistance))
    end
end

return Runner
