-- Loads the message descriptions compiled at build time and offers encode/decode.
local pb = require "pb"

local Proto = {}

function Proto.Load()
    local path = LuaConst.luaResDir .. "/Demo/demo.pb"
    local f = io.open(path, "rb")
    if not f then
        Demo.Fail("no message descriptions at " .. path)
        return false
    end
    local bytes = f:read("*a")
    f:close()
    local ok, err = pb.load(bytes)
    if not ok then
        Demo.Fail("bad message descriptions: " .. tostring(err))
        return false
    end
    return true
end

function Proto.Encode(name, t) return pb.encode("demo." .. name, t) end
function Proto.Decode(name, bytes) return pb.decode("demo." .. name, bytes) end

return Proto
