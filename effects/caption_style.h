// Caption style files: "<name>.style" beside a caption's "<name>.txt" or "<name>.markup" sets
// how that caption alone is laid out, one setting a line, "setting: values", over the scene's
// current settings (`scene caption...`). Blank lines and lines starting with '#' are skipped.
//
//   font: DejaVu Serif Bold      (a family and face, or a font file of the data folder)
//   size: 48                     (pixels)
//   width: 800                   (wrap width in pixels, 0 for none)
//   align: left                  (left, center, right or justify)
//   spacing: 1.2                 (line distance, times the font's own)
//   color: 1 0.8 0.2 1           (red, green, blue and alpha, 0..1; alpha may be left out)
//   outline: 2 0 0 0 1           (width in pixels, then its colour)
//   shadow: 3 3 4 0 0 0 0.6      (right, down, blur in pixels, then its colour)
//
// A line that cannot be read, or a value outside its range, is reported with its line number
// and leaves that setting as it was.
#pragma once
#include <string>
#include <vector>

#include "engine/caption_style.h"

void readCaptionStyle(const std::string& text, const std::string& fileName, CaptionStyle& style,
                      std::vector<std::string>& problems);

// The checks of single settings, shared with the scene commands: false (and the setting as it
// was) when the value is outside its range, with `problem` saying so.
bool setCaptionSize(CaptionStyle& style, float size, std::string& problem);
bool setCaptionWidth(CaptionStyle& style, float width, std::string& problem);
bool setCaptionAlign(CaptionStyle& style, float align, std::string& problem);
bool setCaptionSpacing(CaptionStyle& style, float spacing, std::string& problem);
bool setCaptionColor(float* target, const float* rgba, std::string& problem);
bool setCaptionOutline(CaptionStyle& style, float width, std::string& problem);
bool setCaptionShadow(CaptionStyle& style, float right, float down, float blur,
                      std::string& problem);
