-- The demo's sky: day, sunset and dusk weighted along a slow cycle, as a module of the scene.
local sky = {}

-- The sky's colour t seconds into the scene: blue, then salmon, then violet, and back.
function sky.colourAt(t)
  local s = 0.5 - 0.5 * math.cos(t * 0.25)
  local day, sunset, dusk = (1 - s) * (1 - s), 2 * s * (1 - s), s * s
  return 0.38 * day + 1.0 * sunset + 0.18 * dusk,
         0.6 * day + 0.5 * sunset + 0.16 * dusk,
         0.9 * day + 0.25 * sunset + 0.38 * dusk
end

return sky
