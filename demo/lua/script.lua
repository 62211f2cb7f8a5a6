-- Velorin Engine demo scene, written in Lua: the twin of demo/Data/script.txt, the same court,
-- objects, lights and effects, with its one loop split into timelines. Play it on the demo's
-- files with tools/play-demo.sh --lua (a folder of demo/Data's files and these scripts).
local sky = require "sky"

scene.wantfps(60)
-- Trilinear without anisotropy: on a software rasteriser anisotropic filtering costs most of
-- the frame, and at this distance it shows no difference.
scene.tfilter(5)
scene.fov(45)
-- The eye 32 units from the origin; the orbit keeps that distance, 20 degrees above the floor.
scene.position(0, 11, -30)
scene.setspin(0, -20)

-- One at a time: the loop below relies on the four solid objects' consecutive entries.
local floor = load "floor"
local crate = load "crate"
local orb = load "orb"
local ring = load "ring"
local bulb = load "lamp"
local pond = load "pond"
local spark = load "spark"
-- A second orb, never shown itself: it bites into the first (see the CSG below).
local bite = load "orb"

object(floor):position(0, 0, 0)
object(crate):position(-7, 2, 0)
object(orb):position(7, 2.2, 2)
object(ring):position(0, 4, -3)
object(floor):lmmode(1)
object(crate):lmmode(1)
object(orb):specular(0.35, 0.35, 0.35)
object(ring):specular(0.3, 0.24, 0.18)

-- The crate turns by itself: 12 degrees a second, a step every 50 ms.
local turn = new("cDeform", crate)
deform(turn, "setobject", crate, 50)
deform(turn):spin(0, 0.6, 0)
deform(turn):active(1)

for i = floor, ring do
  local o = object(i)
  o:lighted(1)
  o:smooth(1)
  o:active(1)
end
-- The bulb shows the lamp itself: its own colour, whatever the lights do.
object(bulb):lighted(0)
object(bulb):active(1)

-- A stone plinth behind the ring whose light was baked by the engine itself.
local plinth = load "plinth"
object(plinth):position(3, 0.6, 8)
object(plinth):active(1)

-- The pond: drops fall at random places and the springs spread them.
local p = object(pond)
p:position(0, 0.3, -13)
p:lighted(1)
p:smooth(1)
p:active(1)
local rain = new("cWater", pond)
water(rain):wave(0, 0.7, 0.08)
water(rain):speed(20, 200)
water(rain):active(1)
-- Light caught by ripples drifts across the pond.
local ripples = load "ripples"
p:texture(ripples)
local flow = new("cTexgfx", pond)
texgfx(flow):shift(0.004, 0.0025, 40)
texgfx(flow):active(1)

-- Sparks streaming from the bottom of the bulb, fading from pale blue to nothing.
local sparks = particle(new("cParticle", bulb))
sparks:add(bulb, 0, 0)
sparks:space(0)
sparks:texture(spark)
sparks:total(400)
sparks:life(120)
sparks:size(0.3)
sparks:radius(0.015)
sparks:accel(0, -0.00015, 0)
sparks:rgb1(0.45, 0.75, 1)
sparks:rgb2(0, 0, 0)
sparks:speed(20)
sparks:active(1)

-- The title on a thin sign between the pond and the ring, in the folder's font.
local title = load "title"
local caption = object(load "caption")
caption:position(0, 0.2, -6.6)
caption:lighted(0)
caption:active(1)

-- The sky: six generated faces around the camera, tinted every frame with the sky's colour.
new "cSkybox"
skybox("sky", 0)
skybox.size(6000)
skybox.active(1)

-- The bulb glows: a flare just below it that fades while something passes in front of it.
local halo = load "halo"
local glow = flare(new("cFlare", bulb))
glow:add(bulb, 0, 0)
glow:offset(0, 0, -1, 0)
glow:texture(halo)
glow:size(1.6)
glow:color(0.5, 0.75, 1, 1)
glow:lens(0.25, 0.1, 16, 1)
glow:set(4)
glow:speed(15)
glow:active(1)

-- A low evening sun, with headroom below white for the lamp's light.
local sun = light(new "cLight")
sun:diffuse(0.55, 0.46, 0.3)
sun:ambient(0.22, 0.2, 0.22)
sun:specular(1, 1, 0.9)
sun:position(-12, 22, -12)
sun:active(1)

-- A spot pointing down: a pool of light that travels over the floor.
local lampIndex = new "cLight"
local lamp = light(lampIndex)
lamp:diffuse(0.12, 0.3, 1.8)
lamp:specular(0.4, 0.6, 1)
lamp:cutoff(35)
lamp:exponent(2)
lamp:active(1)

-- Stencil shadows of the crate and the ring, in a cool, soft shade.
local crateShadow = new("cShadow", crate)
local ringShadow = new("cShadow", ring)
shadow(ringShadow):color(0.05, 0.04, 0.12, 0.45)
shadow(crateShadow):active()
shadow(ringShadow):active()

-- The bite: the orb minus the hidden second orb.
object(bite):lighted(1)
object(bite):smooth(1)
object(bite):specular(0.35, 0.35, 0.35)
local cut = new("cCSG", orb, bite)
csg(cut):opmode(0)
csg(cut):active()

-- The orb mirrors the court live, every 150 ms.
local mirror = texgfx(new("cTexgfx", orb))
mirror:target(999)
mirror:reflect(150, 0, -1)
mirror:active(1)

-- Bloom from the finished picture; only what is brighter than the threshold blooms.
new "cBloom"
bloom(0):color(0.75, 0.75, 0.95, 1)
bloom(0):settings(256, 6, 3)
bloom(0):fullscreen(1)
bloom(0):active(1)

-- Out of black: 20 steps, about half a second.
scene.fade(0, 0, 0, 1, -0.05)

-- Music: the demo's own eight seconds of chords, looped.
local theme = load "theme"
scene.musicloop(1)
scene.volume(0.7)
scene.music(theme)

-- What moves, as timelines on the scene's clock, each at the pace of the home script's loop.
local start = time()
local function seconds() return (time() - start) / 1000 end
local kTurn = 30

-- The sky's slow colour, and the ring spinning.
spawn(function()
  while true do
    local t = seconds()
    local red, green, blue = sky.colourAt(t)
    scene.color(red, green, blue)
    skybox.color(red * 1.4, green * 1.4, blue * 1.2)
    object(ring):rotation(t * 50, t * 90, 0)
    wait(kTurn)
  end
end)

-- The camera sways on its orbit, 25 degrees either side, the pond always in front; the orb
-- and its bite bob together.
spawn(function()
  while true do
    local t = seconds()
    scene.setspin(25 * math.sin(t * 0.2), -20)
    object(orb):position(7, 2.4 + 0.4 * math.sin(t * 2), 2)
    object(bite):position(5.8, 3.8 + 0.4 * math.sin(t * 2), -0.6)
    wait(kTurn)
  end
end)

-- The lamp circles the court, its bulb with it, the spot straight down in the world.
spawn(function()
  while true do
    local t = seconds()
    local lx, lz = 12 * math.sin(t * 0.8), 12 * math.cos(t * 0.8)
    lamp:position(lx, 6, lz)
    lamp:direction(0, -1, 0)
    object(bulb):position(lx, 6, lz)
    wait(kTurn)
  end
end)
