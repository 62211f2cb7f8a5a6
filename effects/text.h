// Text: the engine's one bitmap font and what draws with it.
//
// The font is an image ("FONT.png" or ".jpg", white glyphs whose alpha is their coverage) in
// texture entry 0, which the texture table keeps for it, and a descriptor file "FONT.fnt": a
// 4-byte header, then blocks of type (1 byte), size (int32, counting its own four bytes) and
// payload. Block 4 holds 18-byte glyph records, block 5 6-byte kerning pairs; the others are
// skipped. tools/make-font writes both from a TrueType font.
//
// The descriptor is read whole and parsed from memory. A block whose size is below 4 or runs
// past the end of the file ends the reading (the records it does hold are kept); a repeated
// glyph or kerning block replaces the earlier one. At load two lookups are built: glyphs by
// character code (every glyph of a code, in table order, since duplicates draw twice) and a
// 128 x 128 kerning table holding the first pair of each character pair. Only codes 0..127
// can match: characters are compared as signed bytes.
//
// drawText lays a string out as quads into a scratch array and draws them from it in one call;
// the debug overlay (scene "geometry") labels boxes, vertices and faces with it. Render thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

struct Glyph {
    uint16_t id = 0;
    uint16_t x = 0, y = 0;  // top-left corner in the image, y counted from the top
    uint16_t width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0;  // the quad relative to the pen
    int16_t xAdvance = 0;
};

struct KerningPair {
    uint16_t first = 0, second = 0;
    int16_t amount = 0;
};

constexpr int kGlyphRecordSize = 18;
constexpr int kKerningRecordSize = 6;
constexpr int kFontCodes = 128;  // codes a character can match

struct Font {
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerningPairs;
    // Glyphs of code c: glyphOrder[glyphStart[c] .. glyphStart[c + 1]), in table order.
    std::vector<int32_t> glyphOrder;
    int32_t glyphStart[kFontCodes + 1] = {};
    // kerning[first * 128 + second]: the amount of the first matching pair, 0 when none.
    std::vector<int16_t> kerning;
    // The font image's coverage (alpha, or brightness for an image without alpha), rows from
    // the top, for laying text out into textures of its own (captions). Empty without image.
    std::vector<uint8_t> coverage;
    int imageWidth = 0, imageHeight = 0;
};

// Parses a descriptor file's bytes into `font` (tables and lookups). Never fails: what cannot
// be read is simply absent.
void parseFontDescriptor(const uint8_t* bytes, std::size_t size, Font& font);
// Why a descriptor file is one of the other font formats that share the name FONT.fnt (BMFont
// binary, text or XML), or too short for a header; empty when its bytes may be the engine's
// own layout. loadFont leaves a foreign file out (a --verbose line says why) rather than
// reading nonsense glyphs from it. Other headers are not refused: the header says nothing
// in the engine's layout ("VFNT" from tools/make-font; older files hold anything).
std::string foreignFontDescriptor(const uint8_t* bytes, std::size_t size);
// Builds the lookups of `font` from its tables.
void indexFont(Font& font);

// One vertex of a text quad: texture coordinate, then position (the layout of GL_T2F_V3F).
struct TextVertex {
    float s, t;
    float x, y, z;
};
// The quads of `text` at the pen origin, four vertices each, appended to `out`; texture
// coordinates for an image of width x height (0 when there is none). The number of quads.
int layoutText(const Font& font, int width, int height, const char* text,
               std::vector<TextVertex>& out);

// `text` laid out with layoutText and printed into an image of its own, for text that lives
// in a scene as a texture (the demo's caption): the coverage of each glyph rectangle of the
// font image copied to its quad, overlapping glyphs composited over each other.
struct TextImage {
    int width = 0, height = 0;      // powers of two, at least 1
    std::vector<uint8_t> coverage;  // width x height, rows from the top; 0 around the text
    int left = 0, top = 0, right = 0, bottom = 0;  // the quads' bounding box, right/bottom open
};
// `fontCoverage` is the font image's alpha, fontWidth x fontHeight, rows from the top. The
// text sits in the middle with at least `margin` empty pixels on every side.
TextImage composeTextImage(const Font& font, const uint8_t* fontCoverage, int fontWidth,
                           int fontHeight, const char* text, int margin);

struct ImagePixels;
// Keeps the coverage of a font image as loaded (rows bottom-up) in `font`.
void keepFontCoverage(const ImagePixels& image, Font& font);

// Reads "FONT.fnt" and loads the image "FONT" into texture entry 0, replacing the font held
// before. `running` is cleared for the duration and restored.
void loadFont(Engine& engine);
// Frees the font tables and the font texture (entry 0 is reserved again).
void releaseFont(Engine& engine);

// Draws `text` additively blended at (x, y, z) under the current matrices, scaled by
// (scaleX, scaleY), in colour (r, g, b, a). Nothing without a glyph table.
void drawText(Engine& engine, float x, float y, float z, float scaleX, float scaleY,
              const char* text, float r, float g, float b, float a);

// The overlay the scene command "geometry" selects (engine.debugOverlay): 1 box outlines with
// group numbers, 2 vertex numbers, 3 face numbers, 4 keyframe paths. Drawn under the camera
// transform after the scene.
void drawDebugOverlay(Engine& engine);
// The twelve edges of a box (corners in the object model's fixed order) as lines, in the
// current colour, with culling, the depth test and texturing off meanwhile.
void drawBoxOutline(const float corners[8][3]);
