// Captions: a text file laid out in the engine's bitmap font into a texture of its own.
//
// `load ("title")` ends here when no model, image or program is called "title" but a file
// "title.txt" exists: the text (UTF-8, at most 64 KB) is laid out in the font the data folder
// provided (FONT.fnt and its image, as `scene loadfont` reads them) or, without one, in the
// font compiled into the engine. Lines split at newlines and are centred on each other; the
// font's kerning applies; a character the font has no glyph for is drawn as '?'. The texture
// is white, its alpha the glyphs' coverage and 0 around them, and as small as the text allows:
// each edge the smallest power of two holding the text's ink and a clear border of one texel
// (which keeps a repeating texture's filtering from pulling the far edge in). A line wider
// than the largest texture is cut at the last glyph that fits, and lines below its bottom are
// left out, each with a --verbose line. Render thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Engine;
struct Font;

constexpr std::size_t kCaptionFileLimit = 64 * 1024;  // bytes
constexpr int kCaptionBorder = 1;                     // clear texels on every side
constexpr int kCaptionEdgeLimit = 4096;               // the largest edge, as for images

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF. False at the
// first malformed sequence, whose first byte's offset is `badByte`.
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& codePoints, std::size_t& badByte);

struct CaptionImage {
    int width = 0, height = 0;      // powers of two, at most the edge limit given
    std::vector<uint8_t> coverage;  // width x height, rows from the top
    std::vector<int> cutLines;      // lines (counted from 1) cut at the right edge
    int droppedLines = 0;           // lines left out below the bottom edge
};

// `text` laid out in `font` (which needs its image's coverage) into an image whose edges are
// at most `maxEdge`. A leading byte-order mark and one final newline are ignored; "\r\n" ends
// a line as "\n" does.
CaptionImage layoutCaption(const Font& font, const std::vector<uint32_t>& text, int maxEdge);

// The font captions are laid out in now: the data folder's when it has glyphs and an image,
// else the default font.
const Font& captionFont(const Engine& engine);

// Which way up the text lies in the texture. Pictures on objects show the image's first row
// at the bottom; a flare's sprite shows it at the top, so a caption for a flare is stored the
// other way up.
enum class CaptionOrientation { Upright, UpsideDown };

// `load` of a caption: "<base>.txt" laid out into a new repeating texture named `base` (the
// same index, whatever the orientation, when that name is loaded already). False when the
// file is missing, unreadable, too large or not UTF-8: `load` then answers as for a missing
// file. The reason goes into `reason` when given ("title.txt: not UTF-8 (byte 4)"), else to a
// --verbose line. `index` is 0 when the texture table is full.
bool loadCaption(Engine& engine, const std::string& base, CaptionOrientation orientation,
                 int32_t& index, std::string* reason = nullptr);
