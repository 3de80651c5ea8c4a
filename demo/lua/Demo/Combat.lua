-- One skill cast from a unit at another: the skill manager steps its timeline on the fixed
-- step and tells the script of each hit; a bullet sound and a 2D cue go through the audio
-- manager.
local Combat = { hits = 0, done = false, started = false }

local SKILL = 9001

function Combat.Start()
    local caster = GameObject("demo.archer")
    local target = GameObject("demo.dummy")
    caster.transform.position = Vector3(0, 0, 0)
    target.transform.position = Vector3(0, 0, 6)
    local audio = AudioManager.GetInstance()
    audio:PlayAudio2D("Assets/Art/Demo/Audio/Cue.ogg", 1)
    local skills = SkillManager.GetInstance()
    local id = skills:CastSkillGroup(SKILL, caster.transform, nil, { target.transform },
        function(t)
            Combat.hits = Combat.hits + 1
            Demo.Log(string.format("skill hit %s (hit %d)", t.gameObject.name, Combat.hits))
        end,
        function()
            Combat.done = true
            Demo.Log(string.format("skill timeline ended after %d hits", Combat.hits))
        end)
    if id == nil then
        Demo.Fail("the skill configuration " .. SKILL .. " did not load")
        return
    end
    Combat.started = true
    Demo.Log("cast skill " .. SKILL .. " as timeline " .. id)
end

function Combat.Done()
    return Combat.started and Combat.done
end

return Combat
