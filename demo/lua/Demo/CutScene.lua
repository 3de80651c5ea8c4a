-- A short cut-scene from the bundle: the director plays it, the track manager hands its cue
-- to the script, a Lua invoke clip calls back (by its global name), and a flag moves along
-- its track.
CutScene = { cues = 0, invoked = false, started = false }

function CutScene.OnInvoke(arg)
    CutScene.invoked = true
    Demo.Log("cut-scene called CutScene.OnInvoke(" .. arg .. ")")
end

function CutScene.Start()
    local mgr = CustomTrackMgr.GetInstance()
    mgr.callbackStart = function(kind, args, hold)
        CutScene.cues = CutScene.cues + 1
        Demo.Log(string.format("cut-scene cue %d '%s'", kind, args))
    end
    local intro = ResourceHelper.GetInstance():LoadGameObject("Assets/Art/Demo/Timeline/Intro.prefab", nil)
    if intro == nil then
        Demo.Fail("the cut-scene did not load")
        return
    end
    intro:GetComponent("PlayableDirector"):Play()
    CutScene.started = true
    Demo.Log("cut-scene playing")
end

function CutScene.Done()
    return CutScene.started and CutScene.cues > 0 and CutScene.invoked
end

return CutScene
