// Text and the debug overlay.
//
// Layout follows the font's own numbers: a glyph's quad spans (pen + xOffset, yOffset) to
// (pen + xOffset + width, yOffset + height) in font pixels, and the pen moves by xAdvance plus
// the kerning of the pair the glyph starts. Vertex y grows downwards as in the image, so text
// stands upright under a projection whose y axis points down (a screen overlay) and upside
// down under the scene's camera, as the overlay labels always have. Quads lie in z = 0 of the
// translated frame. Texture coordinates are (x / W, (H - y) / H) in floats: the image's t axis
// points up, the glyph rectangle's y down. Without an image the quads are drawn untextured.
#include "effects/text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "motion/framer.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "textures/texture_table.h"

namespace {

constexpr const char* kFontName = "FONT";
constexpr const char* kFontDescriptor = "FONT.fnt";
constexpr int kHeaderSize = 4;
constexpr uint8_t kGlyphBlock = 4;
constexpr uint8_t kKerningBlock = 5;

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t readS16(const uint8_t* p) {
    return static_cast<int16_t>(readU16(p));
}
int32_t readS32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

void readGlyphs(const uint8_t* p, std::size_t count, std::vector<Glyph>& glyphs) {
    glyphs.resize(count);
    for (Glyph& glyph : glyphs) {
        glyph.id = readU16(p);
        glyph.x = readU16(p + 2);
        glyph.y = readU16(p + 4);
        glyph.width = readU16(p + 6);
        glyph.height = readU16(p + 8);
        glyph.xOffset = readS16(p + 10);
        glyph.yOffset = readS16(p + 12);
        glyph.xAdvance = readS16(p + 14);
        p += kGlyphRecordSize;  // two bytes the engine does not use
    }
}

void readKerningPairs(const uint8_t* p, std::size_t count, std::vector<KerningPair>& pairs) {
    pairs.resize(count);
    for (KerningPair& pair : pairs) {
        pair.first = readU16(p);
        pair.second = readU16(p + 2);
        pair.amount = readS16(p + 4);
        p += kKerningRecordSize;
    }
}

// Characters compare as signed bytes: codes above 127 are negative and match nothing.
int codeOf(char c) {
    return static_cast<signed char>(c);
}

// The scratch array drawText lays its quads out in; it keeps its capacity between calls, so
// text costs no allocation per frame once the longest string has been drawn.
std::vector<TextVertex>& textScratch() {
    static std::vector<TextVertex> scratch;
    return scratch;
}

// The twelve edges of a box as corner pairs, in the object model's corner order.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

void drawLabel(Engine& engine, const float at[3], float scaleX, float scaleY, const char* label,
               const float colour[4]) {
    drawText(engine, at[0], at[1], at[2], scaleX, scaleY, label, colour[0], colour[1], colour[2],
             colour[3]);
}

// Mode 1: every group's box with its number, then the object's box.
void drawBoxes(Engine& engine) {
    static constexpr float kLabelColour[4] = {0.5f, 0.5f, 0.5f, 1};
    char label[16];
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object) continue;
        for (int g = 0; g < static_cast<int>(object->groups.size()); ++g) {
            const MeshGroup& group = object->groups[g];
            glColor3f(0, 0.5f, 0);
            drawBoxOutline(group.worldBox);
            std::snprintf(label, sizeof label, "%d", g);
            drawLabel(engine, group.worldBox[0], 0.2f, 0.2f, label, kLabelColour);
        }
        glColor3f(1, 1, 0);
        drawBoxOutline(object->worldBox);
    }
}

// Modes 2 and 3: vertex numbers, or face numbers at each face's first vertex, in the object's
// own frame for every group found in view of every active object. A hidden object's view flags
// are those of the last frame that drew it, so they are not asked.
void drawMeshLabels(Engine& engine, bool faces) {
    static constexpr float kVertexColour[4] = {0, 0.5f, 0, 1};
    static constexpr float kFaceColour[4] = {0.5f, 0.5f, 0, 1};
    char label[48];
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object || !object->active || !object->inView) continue;
        applyPlacement(*object);
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        for (int g = 0; g < static_cast<int>(object->groups.size()); ++g) {
            const MeshGroup& group = object->groups[g];
            if (!group.inView) continue;
            int vertexCount = std::min<int>(group.vertexCount, int(group.vertices.size() / 3));
            if (!faces) {
                for (int v = 0; v < vertexCount; ++v) {
                    std::snprintf(label, sizeof label, "%d-%d", g, v);
                    drawLabel(engine, &group.vertices[3 * v], 0.015f, 0.02f, label, kVertexColour);
                }
                continue;
            }
            for (int m = 0; m < static_cast<int>(group.materials.size()); ++m) {
                const MeshMaterial& material = group.materials[m];
                int faceCount = std::min<int>(material.faceCount, int(material.faces.size() / 3));
                for (int f = 0; f < faceCount; ++f) {
                    int first = material.faces[3 * f];
                    if (first >= vertexCount) continue;
                    std::snprintf(label, sizeof label, "%d,%d,%d", g, m, f);
                    drawLabel(engine, &group.vertices[3 * first], 0.015f, 0.02f, label,
                              kFaceColour);
                }
            }
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

// Mode 4: every framer's keys joined by a line, yellow for a camera path and green for an
// object's, each key labelled with its number (and the object's entry). Depth-tested, so the
// scene hides what lies behind it.
void drawFramerPaths(Engine& engine) {
    static constexpr float kLabelColour[4] = {1, 1, 1, 1};
    char label[48];
    int count = framerCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const Framer* framer = framerAt(engine, slot);
        if (!framer) continue;
        const bool camera = framer->target < 0;
        const int keys = std::min<int>(framer->keyCount, int(framer->keys.size()));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Plain blending: the paths show in their own colour whatever the last pass left.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        if (camera) {
            glColor4f(1, 1, 0, 1);
        } else {
            glColor4f(0, 1, 0, 1);
        }
        glDisable(GL_TEXTURE_2D);
        // Keys hold script coordinates: z flips into the engine's axes.
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k < keys; ++k) {
            const float* p = framer->keys[k].position;
            glVertex3f(p[0], p[1], -p[2]);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
        for (int k = 0; k < keys; ++k) {
            const float* p = framer->keys[k].position;
            const float at[3] = {p[0], p[1], -p[2]};
            if (camera) {
                std::snprintf(label, sizeof label, "cam pos %d", k);
            } else {
                std::snprintf(label, sizeof label, "obj %d pos %d", int(framer->target), k);
            }
            drawLabel(engine, at, 0.2f, 0.2f, label, kLabelColour);
        }
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }
}

bool startsWith(const uint8_t* bytes, std::size_t size, const char* text) {
    const std::size_t length = std::strlen(text);
    return size >= length && std::memcmp(bytes, text, length) == 0;
}

}  // namespace

std::string foreignFontDescriptor(const uint8_t* bytes, std::size_t size) {
    if (size < kHeaderSize) return "shorter than its 4-byte header";
    if (startsWith(bytes, size, "BMF")) {
        return "a binary BMFont file (version " + std::to_string(int(bytes[3])) +
               "), whose blocks and records are laid out differently";
    }
    // Text and XML descriptors, with or without a UTF-8 byte order mark.
    const std::size_t skip = startsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;
    if (startsWith(bytes + skip, size - skip, "info ")) return "a BMFont text file";
    if (startsWith(bytes + skip, size - skip, "<?xml") ||
        startsWith(bytes + skip, size - skip, "<font")) {
        return "a BMFont XML file";
    }
    return "";
}

void indexFont(Font& font) {
    int32_t counts[kFontCodes] = {};
    for (const Glyph& glyph : font.glyphs) {
        if (glyph.id < kFontCodes) ++counts[glyph.id];
    }
    font.glyphStart[0] = 0;
    for (int c = 0; c < kFontCodes; ++c) font.glyphStart[c + 1] = font.glyphStart[c] + counts[c];
    font.glyphOrder.assign(font.glyphStart[kFontCodes], 0);
    int32_t next[kFontCodes];
    std::copy(font.glyphStart, font.glyphStart + kFontCodes, next);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        uint16_t id = font.glyphs[i].id;
        if (id < kFontCodes) font.glyphOrder[next[id]++] = static_cast<int32_t>(i);
    }

    font.kerning.clear();
    if (font.kerningPairs.empty()) return;
    font.kerning.assign(kFontCodes * kFontCodes, 0);
    std::vector<bool> taken(kFontCodes * kFontCodes, false);
    for (const KerningPair& pair : font.kerningPairs) {
        if (pair.first >= kFontCodes || pair.second >= kFontCodes) continue;
        int cell = pair.first * kFontCodes + pair.second;
        if (taken[cell]) continue;  // the first pair of a character pair wins
        taken[cell] = true;
        font.kerning[cell] = pair.amount;
    }
}

void parseFontDescriptor(const uint8_t* bytes, std::size_t size, Font& font) {
    font.glyphs.clear();
    font.kerningPairs.clear();
    std::size_t at = kHeaderSize;
    while (at < size) {
        uint8_t type = bytes[at++];
        if (size - at < 4) break;
        int32_t blockSize = readS32(bytes + at);
        at += 4;
        // The size counts its own four bytes: anything smaller has no payload to skip and
        // would send the reader backwards.
        if (blockSize < 4) break;
        std::size_t claimed = static_cast<std::size_t>(blockSize) - 4;
        std::size_t available = std::min(claimed, size - at);
        if (type == kGlyphBlock) {
            readGlyphs(bytes + at, available / kGlyphRecordSize, font.glyphs);
        } else if (type == kKerningBlock) {
            readKerningPairs(bytes + at, available / kKerningRecordSize, font.kerningPairs);
        }
        if (claimed > size - at) break;  // the block runs past the end of the file
        at += claimed;
    }
    indexFont(font);
}

int layoutText(const Font& font, int width, int height, const char* text,
               std::vector<TextVertex>& out) {
    bool textured = width > 0 && height > 0;
    float perWidth = textured ? 1.0f / static_cast<float>(width) : 0.0f;
    float perHeight = textured ? 1.0f / static_cast<float>(height) : 0.0f;
    int quads = 0;
    int pen = 0;
    for (const char* character = text; *character; ++character) {
        int c = codeOf(*character);
        if (c < 0) continue;
        int next = codeOf(character[1]);
        for (int k = font.glyphStart[c]; k < font.glyphStart[c + 1]; ++k) {
            const Glyph& glyph = font.glyphs[font.glyphOrder[k]];
            float left = float(pen + glyph.xOffset);
            float right = left + float(glyph.width);
            float top = float(glyph.yOffset);
            float bottom = top + float(glyph.height);
            float s0 = float(glyph.x) * perWidth;
            float s1 = float(glyph.x + glyph.width) * perWidth;
            float t0 = float(height - glyph.y) * perHeight;
            float t1 = float(height - glyph.y - glyph.height) * perHeight;
            out.push_back({s0, t0, left, top, 0});
            out.push_back({s1, t0, right, top, 0});
            out.push_back({s1, t1, right, bottom, 0});
            out.push_back({s0, t1, left, bottom, 0});
            ++quads;
            pen += glyph.xAdvance;
            // Kerning follows every glyph drawn for the character, and only when another
            // character follows.
            if (!font.kerning.empty() && next > 0) pen += font.kerning[c * kFontCodes + next];
        }
    }
    return quads;
}

namespace {

int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) size *= 2;
    return size;
}

}  // namespace

TextImage composeTextImage(const Font& font, const uint8_t* fontCoverage, int fontWidth,
                           int fontHeight, const char* text, int margin) {
    std::vector<TextVertex> quads;
    int quadCount = layoutText(font, fontWidth, fontHeight, text, quads);
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (int q = 0; q < quadCount; ++q) {
        const TextVertex& a = quads[q * 4];
        const TextVertex& b = quads[q * 4 + 2];
        int x0 = int(a.x), y0 = int(a.y), x1 = int(b.x), y1 = int(b.y);
        if (x1 <= x0 || y1 <= y0) continue;  // a space marks nothing
        if (!any) left = x0, top = y0, right = x1, bottom = y1;
        any = true;
        left = std::min(left, x0), top = std::min(top, y0);
        right = std::max(right, x1), bottom = std::max(bottom, y1);
    }
    margin = std::max(0, margin);
    TextImage image;
    image.width = powerOfTwoAtLeast(right - left + 2 * margin);
    image.height = powerOfTwoAtLeast(bottom - top + 2 * margin);
    image.coverage.assign(std::size_t(image.width) * std::size_t(image.height), 0);
    // Layout coordinates plus the shift are image pixels.
    int shiftX = (image.width - (right - left)) / 2 - left;
    int shiftY = (image.height - (bottom - top)) / 2 - top;
    image.left = left + shiftX, image.top = top + shiftY;
    image.right = right + shiftX, image.bottom = bottom + shiftY;

    for (int q = 0; q < quadCount; ++q) {
        const TextVertex& a = quads[q * 4];
        const TextVertex& b = quads[q * 4 + 2];
        // Back from texture coordinates to the glyph rectangle: exact for any image size
        // that is a power of two, and rounded otherwise.
        int sourceX = int(std::lround(a.s * float(fontWidth)));
        int sourceY = fontHeight - int(std::lround(a.t * float(fontHeight)));
        int x0 = int(a.x) + shiftX, y0 = int(a.y) + shiftY;
        int width = int(b.x - a.x), height = int(b.y - a.y);
        for (int row = 0; row < height; ++row) {
            int fromY = sourceY + row;
            if (fromY < 0 || fromY >= fontHeight) continue;
            for (int column = 0; column < width; ++column) {
                int fromX = sourceX + column;
                if (fromX < 0 || fromX >= fontWidth) continue;
                int over = fontCoverage[std::size_t(fromY) * fontWidth + fromX];
                uint8_t& under =
                    image.coverage[std::size_t(y0 + row) * image.width + std::size_t(x0 + column)];
                // Source over destination in alpha alone: a kerned pair's overlap never
                // loses coverage, and a lone glyph keeps its own.
                under = uint8_t(over + (under * (255 - over) + 127) / 255);
            }
        }
    }
    return image;
}

void keepFontCoverage(const ImagePixels& image, Font& font) {
    const int bytes = image.bytesPerPixel;
    if (!image.data || image.width <= 0 || image.height <= 0 || bytes < 1) return;
    font.imageWidth = image.width;
    font.imageHeight = image.height;
    font.coverage.resize(std::size_t(image.width) * std::size_t(image.height));
    // Alpha where the image has it, else its first channel (grey or red).
    const int channel = bytes == 4 ? 3 : 0;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.data.get() + std::size_t(image.height - 1 - y) * image.width * bytes;
        for (int x = 0; x < image.width; ++x) {
            font.coverage[std::size_t(y) * image.width + x] = row[std::size_t(x) * bytes + channel];
        }
    }
}

void releaseFont(Engine& engine) {
    delete engine.font;
    engine.font = nullptr;
    if (engine.fontTextureLoaded) freeTexture(engine, engine.fontTexture);
    engine.fontTextureLoaded = false;
    engine.fontTexture = 0;
}

void loadFont(Engine& engine) {
    makeContextCurrent(engine);
    uint8_t running = engine.running;
    engine.running = 0;  // no frame draws while the font changes

    releaseFont(engine);
    constexpr int kGlClamp = 0x2900;  // GL_CLAMP: the image is padded, nothing wraps in
    engine.fontTexture = 0;
    engine.fontTextureLoaded = loadTextureAt(engine, engine.fontTexture, kFontName, kGlClamp);

    std::string contents;
    if (platform::readDataFile(engine.dataFolder, kFontDescriptor, contents)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
        const std::string foreign = foreignFontDescriptor(bytes, contents.size());
        if (foreign.empty()) {
            auto* font = new Font;
            parseFontDescriptor(bytes, contents.size(), *font);
            if (font->glyphs.empty()) {
                platform::verboseLog("font", std::string(kFontDescriptor) +
                                                 ": holds no glyph records; no text is drawn");
            }
            // Captions print glyphs from the image on the CPU: keep what the texture was
            // made of.
            ImagePixels image;
            if (engine.fontTextureLoaded && loadImagePixels(engine, kFontName, image)) {
                keepFontCoverage(image, *font);
            }
            engine.font = font;
            engine.deleteFont = [](Font* owned) { delete owned; };
        } else {
            // Read as the engine's own layout it would give glyphs of nonsense: the file is
            // left out, as a missing descriptor is, and captions use the built-in font.
            platform::verboseLog("font", std::string(kFontDescriptor) + ": " + foreign +
                                             "; not used (tools/make-font makes the kind the "
                                             "engine reads)");
        }
    }
    engine.running = running;
}

void drawText(Engine& engine, float x, float y, float z, float scaleX, float scaleY,
              const char* text, float r, float g, float b, float a) {
    const Font* font = engine.font;
    if (!font || font->glyphs.empty() || !text) return;
    makeContextCurrent(engine);

    const TextureEntry& image = engine.textures[engine.fontTexture];
    bool textured = engine.fontTextureLoaded && image.width > 0 && image.height > 0;
    std::vector<TextVertex>& quads = textScratch();
    quads.clear();
    int quadCount =
        layoutText(*font, textured ? image.width : 0, textured ? image.height : 0, text, quads);
    engine.trianglesDrawn += 2 * quadCount;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textured ? image.id : 0);
    glColor4f(r, g, b, a);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glTranslatef(x, y, z);
    glScalef(scaleX, scaleY, 1);
    if (quadCount > 0) {
        // The scene's arrays (normals among them) stay as the passes left them.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glInterleavedArrays(GL_T2F_V3F, 0, quads.data());
        glDrawArrays(GL_QUADS, 0, 4 * quadCount);
        glPopClientAttrib();
    }
    glPopMatrix();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void drawBoxOutline(const float corners[8][3]) {
    // The caller's switches come back as they were: the box overlay draws its labels after
    // each outline, unculled, and culling them again hid the counter-clockwise glyphs.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    for (const auto& edge : kBoxEdges) {
        glVertex3fv(corners[edge[0]]);
        glVertex3fv(corners[edge[1]]);
    }
    glEnd();
    glPopAttrib();
}

void drawDebugOverlay(Engine& engine) {
    makeContextCurrent(engine);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    switch (engine.debugOverlay) {
        case 1:
            drawBoxes(engine);
            break;
        case 2:
            drawMeshLabels(engine, false);
            break;
        case 3:
            drawMeshLabels(engine, true);
            break;
        case 4:
            drawFramerPaths(engine);
            break;
        default:
            break;
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
