-- The round trips with the game server: a ping, then a message larger than one frame,
-- which travels compressed, then a reply the server sends in chunks.
local Proto = require "Demo.Proto"

local Net = { key = nil, pings = 0, large = false, chunked = false }

local OP_PING = 1001
local OP_BLOB = 1002
-- Body: a byte count in decimal digits; the answer is that many bytes that do not
-- compress, chunked. A refused count comes back as OP_CHUNKED_REFUSED with the reason.
local OP_CHUNKED = 1003
local OP_CHUNKED_REFUSED = 1004
local LARGE_SIZE = 200000
local CHUNKED_SIZE = 300000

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

-- The server's chunked data: the top byte of each step of a 32-bit LCG started at 1.
-- The products stay below 2^53, so doubles hold them exactly.
local function ChunkedData(n)
    local bytes, parts, x = {}, {}, 1
    for i = 1, n do
        x = (x * 1664525 + 1013904223) % 4294967296
        bytes[#bytes + 1] = math.floor(x / 16777216)
        if #bytes == 4096 or i == n then
            parts[#parts + 1] = string.char(unpack(bytes))
            bytes = {}
        end
    end
    return table.concat(parts)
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
            Net.Send(OP_CHUNKED, tostring(CHUNKED_SIZE))
        else
            Demo.Fail("the large message came back changed")
        end
    elseif op == OP_CHUNKED then
        if #body == CHUNKED_SIZE and body == ChunkedData(CHUNKED_SIZE) then
            Net.chunked = true
            Demo.Log(string.format("received a chunked message of %d bytes", #body))
        else
            Demo.Fail(string.format("the chunked message came back changed (%d bytes)", #body))
        end
    elseif op == OP_CHUNKED_REFUSED then
        Demo.Fail("the server refused the chunked request: " .. tostring(body))
    else
        Demo.Log("received op " .. op)
    end
end

function Network.OnDisconnect(ip, port, reason, err)
    Demo.Log("disconnected from " .. ip .. ":" .. port .. " (" .. tostring(err) .. ")")
end

return Net
