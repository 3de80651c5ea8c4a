-- The base module every script set starts with: small helpers the other modules use.
Demo = Demo or {}

function Demo.Log(text)
    BrightHarborFramework.BHLog.Debug("demo: " .. text)
end

function Demo.Fail(text)
    Demo.failed = true
    BrightHarborFramework.BHLog.Error("demo: FAILED: " .. text)
end

-- Ends the run; a run that failed anywhere ends with a failing exit status.
function Demo.Quit()
    GameMain.Get():QuitGame()
    if Demo.failed then Application.Quit(1) end
end
