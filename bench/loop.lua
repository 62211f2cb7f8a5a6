-- The interpreter benchmark's loop program (bench/interpreter_bench.cpp) written in Lua, so
-- that both can be timed on the same work. Prints the total and the seconds the loop took.
local rounds = tonumber(arg and arg[1]) or 20000
local start = os.clock()

local a = {}
for i = 0, 255 do a[i] = i % 17 end
local total = 0
local round = 0
while round < rounds do
    for i = 0, 255 do
        local v = a[i] * 3 + round % 7
        if v / 4 > 6 and v ~= 30 then
            total = total + (v - 20)
        else
            total = total + 1
        end
        a[i] = (v + i) % 17
    end
    total = total % 65536
    round = round + 1
end

print(string.format("%d %.6f", total, os.clock() - start))
