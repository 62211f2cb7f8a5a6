// How a caption is laid out: its font, size, wrapping, alignment, spacing, colour, outline and
// drop shadow. The scene's current settings (the `scene caption...` commands) are kept in the
// Engine and apply to the captions loaded after them; a caption's own "<name>.style" file
// overrides them for that caption alone (effects/caption_style.h reads it).
#pragma once
#include <string>

enum class CaptionAlign { Left, Center, Right, Justify };

struct CaptionStyle {
    // A family and face for fontconfig ("DejaVu Serif Bold") or a font file of the data folder
    // (a name ending in .ttf, .otf or .ttc).
    std::string font = "DejaVu Sans";
    float size = 24;  // pixels: the font's em
    int width = 0;    // wrap width in pixels; 0 lays every line out whole
    CaptionAlign align = CaptionAlign::Center;
    float spacing = 1;  // line distance as a multiple of the font's own
    float color[4] = {1, 1, 1, 1};
    float outlineWidth = 0;  // pixels around each glyph
    float outlineColor[4] = {0, 0, 0, 1};
    float shadowOffset[2] = {0, 0};  // pixels right and down
    float shadowBlur = 0;            // pixels
    float shadowColor[4] = {0, 0, 0, 0};
};

// The ranges a caption setting accepts; outside them the setting keeps its default.
constexpr float kCaptionSizeMin = 1, kCaptionSizeMax = 1000;
constexpr int kCaptionWidthMax = 16384;
constexpr float kCaptionSpacingMin = 0.1f, kCaptionSpacingMax = 10;
constexpr float kCaptionOutlineMax = 100, kCaptionShadowMax = 1000;
