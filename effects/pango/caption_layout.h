// Caption layout through Pango and Cairo: a UTF-8 text or Pango markup, shaped by HarfBuzz in
// its own direction, wrapped, aligned and spaced as its style asks, then drawn with its
// outline and drop shadow into an RGBA image of exactly the ink it covers plus one clear
// texel on every side (so a repeating texture's filtering never pulls the far edge in).
//
// Fonts come through fontconfig: the faces shipped in the engine's fonts/ folder (DejaVu Sans,
// Bold, Oblique, Bold Oblique, Serif, Serif Bold), every installed font for the glyphs those
// lack, and font files of the data folder that a style names. Glyphs no font has are drawn
// as the font's missing-glyph box and named in a note. Nothing here touches GL: the layout
// runs anywhere, and the render thread uploads its image (effects/caption.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/caption_style.h"

struct CaptionRaster {
    int width = 0, height = 0;          // the image: the ink, outline and shadow, plus the border
    std::vector<uint8_t> rgba;          // straight alpha, rows from the top
    std::vector<std::string> warnings;  // said on stderr: a setting that could not be kept
    std::vector<std::string> notes;     // --verbose: missing glyphs, a cut image
};

constexpr int kCaptionBorderTexels = 1;

// The folder holding the engine's own font files; set once at start-up, before any layout
// (the first layout reads it).
void setCaptionFontFolder(const std::string& folder);
// The folder the engine's fonts are looked for in, beside the executable or in the source
// tree the executable was built from.
std::string findCaptionFontFolder(const std::string& programFolder);

// Lays `text` out (Pango markup when `markup`) in `style`; `fontFile` is the resolved path
// of a data-folder font file when the style names one, else empty. The image is cut at
// `maxEdge` texels each way (with a note). False with `error` set when nothing can be drawn:
// markup that does not parse (Pango's message, with its line), a font file that is not a font.
bool layoutCaptionText(const std::string& text, bool markup, const CaptionStyle& style,
                       const std::string& fontFile, int maxEdge, CaptionRaster& raster,
                       std::string& error);
