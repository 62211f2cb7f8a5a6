// Timelines: a Lua scene runs as coroutines, the main chunk first. wait(ms) (and sleep, its
// other name) ends a timeline's turn until its own clock has moved ms on; the runner always
// resumes the timeline due first, those due together in the order they were spawned, and
// rests the script (the frame goes on) only when every timeline waits. Everything is measured
// on the scene's clock, so under --fixed-step a scene's requests land in the same frames on
// every run.
//
// A timeline's clock is the time it was due, not the time it woke: a beat of wait(500) does
// not drift by the frame's length each turn. A wait never ends before the clock itself has
// moved, so a timeline that fell behind does not take its missed turns in one frame.
#include "platform/clock.h"
#include "script/lua/lua_context.h"
#include "script/script_front_end.h"

namespace {

// The scene's clock as one number that never wraps (the 32-bit tick wraps after 49 days).
lua_Integer unwrappedNow() {
    static thread_local bool started = false;
    static thread_local uint32_t last = 0;
    static thread_local lua_Integer total = 0;
    uint32_t tick = platform::tickCount();
    if (!started) {
        started = true;
        total = tick;
    } else {
        total += static_cast<uint32_t>(tick - last);
    }
    last = tick;
    return total;
}

int now(lua_State* L) {
    lua_pushinteger(L, unwrappedNow());
    return 1;
}

// rest(ms): the script thread rests; ends the scene when it was stopped meanwhile.
int rest(lua_State* L) {
    lua_Integer milliseconds = luaL_checkinteger(L, 1);
    LuaContext& context = luaContextOf(L);
    if (milliseconds > 0x7fffffff) milliseconds = 0x7fffffff;
    if (context.sink) restScript(static_cast<int32_t>(milliseconds), *context.sink);
    if (context.stopped()) throwLuaStop(L);
    return 0;
}

// resume(co) -> true, finished | false, error: one turn of a timeline, known to a stop.
int resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    LuaContext& context = luaContextOf(L);
    {
        std::lock_guard<std::mutex> lock(context.runningMutex);
        context.running = co;
    }
    int results = 0;
    int status = lua_resume(co, L, 0, &results);
    {
        std::lock_guard<std::mutex> lock(context.runningMutex);
        context.running = L;
    }
    if (status == LUA_OK || status == LUA_YIELD) {
        lua_pop(co, results);
        lua_pushboolean(L, 1);
        lua_pushboolean(L, status == LUA_OK);
        return 2;
    }
    lua_pushboolean(L, 0);
    lua_xmove(co, L, 1);
    return 2;
}

// The timelines, the easing curves and tween, in Lua; the chunk gets the C pieces above and
// returns the runner: run(main) -> true | false, error, timeline.
constexpr const char kTimelines[] = R"lua(
local rest, now, resume = ...
local create, running, yield = coroutine.create, coroutine.running, coroutine.yield
local pack, unpack = table.pack, table.unpack
local timelines, current, spawned = {}, nil, 0

function spawn(fn, ...)
  if type(fn) ~= "function" then
    error("bad argument #1 to 'spawn' (function expected, got " .. type(fn) .. ")", 2)
  end
  local args = pack(...)
  spawned = spawned + 1
  local timeline = {
    co = create(function() return fn(unpack(args, 1, args.n)) end),
    due = current and current.due or now(),
    order = spawned,
  }
  timelines[#timelines + 1] = timeline
  return timeline
end

function wait(ms)
  if type(ms) ~= "number" then
    error("bad argument #1 to 'wait' (number expected, got " .. type(ms) .. ")", 2)
  end
  ms = ms >= 0 and math.floor(ms) or math.ceil(ms)
  if ms <= 0 then return end
  local timeline = current
  -- Outside the timelines (a coroutine of the scene's own) the whole script rests.
  if not timeline or running() ~= timeline.co then return rest(ms) end
  local due, soonest = timeline.due + ms, now() + 1
  timeline.due = due > soonest and due or soonest
  yield()
end
sleep = wait

local function nextDue()
  local best, index = nil, 0
  for i = 1, #timelines do
    local t = timelines[i]
    if not best or t.due < best.due or (t.due == best.due and t.order < best.order) then
      best, index = t, i
    end
  end
  return best, index
end

local pi, sin, cos = math.pi, math.sin, math.cos
ease = {
  linear = function(t) return t end,
  inQuad = function(t) return t * t end,
  outQuad = function(t) return 1 - (1 - t) * (1 - t) end,
  inOutQuad = function(t)
    if t < 0.5 then return 2 * t * t end
    return 1 - (-2 * t + 2) ^ 2 / 2
  end,
  inCubic = function(t) return t * t * t end,
  outCubic = function(t) return 1 - (1 - t) ^ 3 end,
  inOutCubic = function(t)
    if t < 0.5 then return 4 * t * t * t end
    return 1 - (-2 * t + 2) ^ 3 / 2
  end,
  inOutSine = function(t) return -(cos(pi * t) - 1) / 2 end,
  outBack = function(t)
    local c1 = 1.70158
    local c3 = c1 + 1
    return 1 + c3 * (t - 1) ^ 3 + c1 * (t - 1) ^ 2
  end,
  outElastic = function(t)
    if t <= 0 then return 0 end
    if t >= 1 then return 1 end
    return 2 ^ (-10 * t) * sin((t * 10 - 0.75) * (2 * pi / 3)) + 1
  end,
  outBounce = function(t)
    local n1, d1 = 7.5625, 2.75
    if t < 1 / d1 then return n1 * t * t end
    if t < 2 / d1 then t = t - 1.5 / d1; return n1 * t * t + 0.75 end
    if t < 2.5 / d1 then t = t - 2.25 / d1; return n1 * t * t + 0.9375 end
    t = t - 2.625 / d1
    return n1 * t * t + 0.984375
  end,
}

-- tween(command, from, to, ms [, curve]): command is the call's head, {object, crate,
-- "position"} or {scene, "color"}; each turn sends the head with from..to mixed by the
-- curve of the time gone, the last turn exactly `to`.
local kTweenTurn = 10
function tween(command, from, to, ms, curve)
  if type(command) ~= "table" or type(command[1]) ~= "function" and type(command[1]) ~= "table" then
    error("bad argument #1 to 'tween' ({function, arguments...} expected)", 2)
  end
  if type(from) ~= "table" or type(to) ~= "table" or #from ~= #to then
    error("bad arguments to 'tween' (two tables of as many numbers expected)", 2)
  end
  if type(ms) ~= "number" then
    error("bad argument #4 to 'tween' (number expected, got " .. type(ms) .. ")", 2)
  end
  for i = 1, #from do
    if type(from[i]) ~= "number" or type(to[i]) ~= "number" then
      error("bad arguments to 'tween' (two tables of as many numbers expected)", 2)
    end
  end
  curve = curve or ease.linear
  if type(curve) ~= "function" then
    error("bad argument #5 to 'tween' (function expected, got " .. type(curve) .. ")", 2)
  end
  local head = pack(unpack(command))
  -- What the class call would refuse only later, inside the tween's own timeline.
  for i = 2, head.n do
    local t = type(head[i])
    if t ~= "number" and t ~= "string" and t ~= "boolean" then
      error("bad argument #1 to 'tween' (the command's numbers and name expected, got " .. t .. ")", 2)
    end
  end
  return spawn(function()
    local start, count, values = current.due, #from, {}
    while true do
      local k = ms > 0 and (now() - start) / ms or 1
      if k > 1 then k = 1 end
      local e = k >= 1 and 1 or curve(k)
      local args = {unpack(head, 2, head.n)}
      local n = head.n - 1
      for i = 1, count do args[n + i] = from[i] + (to[i] - from[i]) * e end
      head[1](unpack(args, 1, n + count))
      if k >= 1 then return end
      wait(kTweenTurn)
    end
  end)
end

return function(main)
  spawn(main)
  while true do
    local t, index = nextDue()
    if not t then return true end
    local delay = t.due - now()
    if delay > 0 then rest(delay) end
    current = t
    local ok, finished = resume(t.co)
    current = nil
    if not ok then return false, finished, t.co end
    if finished then table.remove(timelines, index) end
  end
end
)lua";

}  // namespace

void openLuaTimelines(lua_State* L) {
    if (luaL_loadbufferx(L, kTimelines, sizeof(kTimelines) - 1, "=timelines", "t") != LUA_OK) {
        lua_error(L);
    }
    lua_pushcfunction(L, &rest);
    lua_pushcfunction(L, &now);
    lua_pushcfunction(L, &resume);
    lua_call(L, 3, 1);
}
