-- The round trips with the game server: a ping, then a message larger than one frame,
-- which travels compressed.
local Proto = require "Demo.Proto"

local Net = { key = nil, pings = 0, large = false }

local OP_PING = 1001
local OP_BLOB = 1002
local LARGE_SIZE = 200000

-- Numbered lines: larger than a frame, but they compress well.
local function LargeData(n)
    local parts, size, i = {}, 0, 0
    while size < n do
        i = i + 1
        local line = string.format("line %06d of the demo's large message\n", i)
        parts[i] = line
        size = size + #line
    end
    return table.concat(parts):sub(1, n)
end

function Net.Start(host, port)
    Net.key = host .. ":" .. port
    Demo.Log("connecting to " .. Net.key)
    local nm = NetworkManager.GetInstance()
    nm.CompressLength = 1024
    nm:SendConnect(host, port, true)
end

function Net.Send(op, bytes)
    NetworkManager.GetInstance():SendMessage(Net.key, op, bytes)
end

Network = Network or {}

function Network.OnConnected(ip, port)
    Demo.Log("connected to " .. ip .. ":" .. port)
    Net.Send(OP_PING, Proto.Encode("Ping", { seq = 1, text = "hello", values = { 1, 2, 3 } }))
end

function Network.OnReceivedMessage(op, body, flag, ageMs)
    if op == OP_PING then
        local m = Proto.Decode("Ping", body)
        Net.pings = Net.pings + 1
        Demo.Log(string.format("received Ping seq=%d text=%s values=%d", m.seq, m.text, #m.values))
        Net.Send(OP_BLOB, Proto.Encode("Blob", { seq = 2, data = LargeData(LARGE_SIZE) }))
    elseif op == OP_BLOB then
        local m = Proto.Decode("Blob", body)
        if #m.data == LARGE_SIZE and m.data == LargeData(LARGE_SIZE) then
            Net.large = true
            Demo.Log(string.format("received the large message of %d bytes", #m.data))
        else
            Demo.Fail("the large message came back changed")
        end
    else
        Demo.Log("received op " .. op)
    end
end

function Network.OnDisconnect(ip, port, reason, err)
    Demo.Log("disconnected from " .. ip .. ":" .. port .. " (" .. tostring(err) .. ")")
end

return Net
