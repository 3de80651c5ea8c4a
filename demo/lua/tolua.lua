-- The base module every script set starts with: small helpers the other modules use.
Demo = Demo or {}

function Demo.Log(text)
    BrightHarborFramework.BHLog.Debug("demo: " .. text)
end

function Demo.Fail(text)
    BrightHarborFramework.BHLog.Error("demo: FAILED: " .. text)
end
