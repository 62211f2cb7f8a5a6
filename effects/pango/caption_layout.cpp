// Caption layout: one fontconfig configuration (the system's fonts plus the engine's own and
// those of data folders) behind one Pango font map and context, made at the first layout and
// kept for the process; layouts run on the render thread only. The image is drawn by Cairo in
// premultiplied ARGB, shadow first (the glyph shapes filled into an alpha mask, blurred by
// three box passes each way, painted in the shadow's colour), then the outline (the glyph
// paths stroked at twice its width, so half of it shows outside the letters), then the text.
#include "effects/pango/caption_layout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

std::string& fontFolderSetting() {
    static std::string folder;
    return folder;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct FontSystem {
    FcConfig* config = nullptr;
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    // Data-folder font files already added, with the face each one holds.
    std::map<std::string, PangoFontDescription*> files;
};

FontSystem& fontSystem() {
    static FontSystem* system = [] {
        auto* made = new FontSystem;
        made->config = FcInitLoadConfigAndFonts();
        std::string folder = fontFolderSetting();
        if (folder.empty()) folder = findCaptionFontFolder("");
        if (!folder.empty()) {
            FcConfigAppFontAddDir(made->config, reinterpret_cast<const FcChar8*>(folder.c_str()));
        }
        made->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made->map), made->config);
        made->context = pango_font_map_create_context(made->map);
        // Grey antialiasing and outlines kept to the font's shapes, with positions that do not
        // snap to whole pixels: the same text lays out the same at every size and place.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made->context, options);
        cairo_font_options_destroy(options);
        return made;
    }();
    return *system;
}

// The face a font file holds, the file added to the configuration the first time; null when
// the file is not a font fontconfig can read.
const PangoFontDescription* fontOfFile(const std::string& path) {
    FontSystem& fonts = fontSystem();
    auto known = fonts.files.find(path);
    if (known != fonts.files.end()) return known->second;
    int count = 0;
    FcPattern* face =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    PangoFontDescription* description = nullptr;
    FcChar8* family = nullptr;
    if (face && FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcConfigAppFontAddFile(fonts.config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fonts.map));
        description = pango_font_description_new();
        pango_font_description_set_family(description, reinterpret_cast<const char*>(family));
        int weight = 0, slant = 0;
        if (FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) == FcResultMatch) {
            pango_font_description_set_weight(description, PangoWeight(FcWeightToOpenType(weight)));
        }
        if (FcPatternGetInteger(face, FC_SLANT, 0, &slant) == FcResultMatch) {
            pango_font_description_set_style(description,
                                             slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                                             : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                         : PANGO_STYLE_NORMAL);
        }
    }
    if (face) FcPatternDestroy(face);
    fonts.files[path] = description;
    return description;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom open
    Box grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    Box moved(int x, int y) const { return {left + x, top + y, right + x, bottom + y}; }
    Box joined(const Box& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

// One box pass of `radius` along rows (`step` 1) or columns (`step` the stride) of an alpha
// image, through a copy of the line so each output reads the unblurred input.
void boxBlurLines(uint8_t* data, int lines, int length, int lineStride, int step, int radius,
                  std::vector<int>& line) {
    line.resize(std::size_t(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uint8_t* first = data + std::size_t(l) * lineStride;
        for (int i = 0; i < length; ++i) line[i] = first[std::size_t(i) * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            first[std::size_t(i) * step] = uint8_t((sum + window / 2) / window);
            int leaving = i - radius, entering = i + radius + 1;
            if (leaving >= 0) sum -= line[leaving];
            if (entering < length) sum += line[entering];
        }
    }
}

void blurAlpha(cairo_surface_t* mask, int radius) {
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    const int width = cairo_image_surface_get_width(mask);
    const int height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurLines(data, height, width, stride, 1, radius, line);
        boxBlurLines(data, width, height, 1, stride, radius, line);
    }
    cairo_surface_mark_dirty(mask);
}

void addGlyphPaths(cairo_t* cairo, PangoLayout* layout, double x, double y) {
    cairo_move_to(cairo, x, y);
    pango_cairo_layout_path(cairo, layout);
}

void strokeOutline(cairo_t* cairo, float width) {
    cairo_set_line_width(cairo, 2.0 * width);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cairo);
}

std::string codePointName(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
    return text;
}

void noteMissingGlyphs(PangoLayout* layout, CaptionRaster& raster) {
    if (pango_layout_get_unknown_glyphs_count(layout) == 0) return;
    std::set<uint32_t> missing;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
            if (glyph & PANGO_GLYPH_UNKNOWN_FLAG) missing.insert(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    std::string names;
    for (uint32_t code : missing) names += (names.empty() ? "" : " ") + codePointName(code);
    raster.notes.push_back("no installed font has " + names + ": drawn as missing-glyph boxes");
}

// One part of a caption's image: a coverage image painted in one colour, or (the letters of
// markup) a premultiplied colour image of its own.
struct CaptionLayer {
    cairo_surface_t* surface;
    float color[4];
};

CaptionLayer& addLayer(std::vector<CaptionLayer>& layers, cairo_format_t format, int width,
                       int height, const float* color) {
    CaptionLayer layer{cairo_image_surface_create(format, width, height), {}};
    for (int c = 0; c < 4; ++c) layer.color[c] = std::clamp(color[c], 0.0f, 1.0f);
    layers.push_back(layer);
    return layers.back();
}

// The alpha of texel x of a row: its own byte in a coverage image, the top byte of a
// native-endian ARGB word otherwise.
inline int alphaAt(const uint8_t* row, bool argb, int x) {
    return argb ? int(reinterpret_cast<const uint32_t*>(row)[x] >> 24) : row[x];
}

uint64_t readWord(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The smallest box holding every texel with any alpha; empty (right <= left) when none has.
Box inkedTexels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const bool argb = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + std::size_t(y) * stride;
        int first = 0, last = width - 1;
        if (argb) {
            while (first < width && alphaAt(row, true, first) == 0) ++first;
            while (last > first && alphaAt(row, true, last) == 0) --last;
        } else {
            // Most of a caption's rows and texels are clear: skip them eight at a time.
            while (first + 8 <= width && readWord(row + first) == 0) first += 8;
            while (first < width && row[first] == 0) ++first;
            while (last >= first + 8 && readWord(row + last - 7) == 0) last -= 8;
            while (last > first && row[last] == 0) --last;
        }
        if (first >= width) continue;
        box.left = std::min(box.left, first), box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
    }
    return box;
}

// The layers, bottom first, composited "over" each other into straight RGBA bytes from the
// texel (left, top) of their surfaces. Clear texels take the letters' colour, so filtering at
// their edges blends towards it rather than towards black.
void composeLayers(const std::vector<CaptionLayer>& layers, int left, int top,
                   const float* textColor, CaptionRaster& raster) {
    struct Source {
        const uint8_t* data;
        int stride;
        bool argb;
        int premultiplied[4];  // the colour times its alpha, 0..255 each
    };
    std::vector<Source> sources;
    int surfaceWidth = 0, surfaceHeight = 0;
    for (const CaptionLayer& layer : layers) {
        cairo_surface_flush(layer.surface);
        Source source{cairo_image_surface_get_data(layer.surface),
                      cairo_image_surface_get_stride(layer.surface),
                      cairo_image_surface_get_format(layer.surface) == CAIRO_FORMAT_ARGB32,
                      {}};
        const float alpha = layer.color[3];
        for (int c = 0; c < 3; ++c) {
            source.premultiplied[c] = int(std::lround(layer.color[c] * alpha * 255));
        }
        source.premultiplied[3] = int(std::lround(alpha * 255));
        sources.push_back(source);
        surfaceWidth = cairo_image_surface_get_width(layer.surface);
        surfaceHeight = cairo_image_surface_get_height(layer.surface);
    }
    uint8_t clear[3];
    for (int c = 0; c < 3; ++c) {
        clear[c] = uint8_t(std::lround(std::clamp(textColor[c], 0.0f, 1.0f) * 255));
    }
    raster.rgba.assign(std::size_t(raster.width) * std::size_t(raster.height) * 4, 0);
    if (sources.size() == 1 && !sources[0].argb) {
        // Letters alone, in one colour: the colour everywhere, its alpha times the coverage.
        const Source& only = sources[0];
        const int alpha = only.premultiplied[3];
        for (int y = 0; y < raster.height; ++y) {
            const int fromY = top + y;
            const bool rowInside = fromY >= 0 && fromY < surfaceHeight;
            const uint8_t* row = rowInside ? only.data + std::size_t(fromY) * only.stride : nullptr;
            uint8_t* to = &raster.rgba[std::size_t(y) * raster.width * 4];
            for (int x = 0; x < raster.width; ++x, to += 4) {
                const int fromX = left + x;
                const int coverage = row && fromX >= 0 && fromX < surfaceWidth ? row[fromX] : 0;
                to[0] = clear[0], to[1] = clear[1], to[2] = clear[2];
                to[3] = uint8_t((coverage * alpha + 127) / 255);
            }
        }
        return;
    }
    for (int y = 0; y < raster.height; ++y) {
        const int fromY = top + y;
        uint8_t* to = &raster.rgba[std::size_t(y) * raster.width * 4];
        for (int x = 0; x < raster.width; ++x, to += 4) {
            const int fromX = left + x;
            int sum[4] = {0, 0, 0, 0};  // premultiplied, 0..255
            if (fromX >= 0 && fromX < surfaceWidth && fromY >= 0 && fromY < surfaceHeight) {
                for (const Source& source : sources) {
                    const uint8_t* row = source.data + std::size_t(fromY) * source.stride;
                    int over[4];
                    if (source.argb) {
                        const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[fromX];
                        over[0] = int((pixel >> 16) & 0xFF), over[1] = int((pixel >> 8) & 0xFF);
                        over[2] = int(pixel & 0xFF), over[3] = int(pixel >> 24);
                    } else {
                        const int coverage = row[fromX];
                        if (coverage == 0) continue;
                        for (int c = 0; c < 4; ++c) {
                            over[c] = (source.premultiplied[c] * coverage + 127) / 255;
                        }
                    }
                    for (int c = 0; c < 4; ++c) {
                        sum[c] = over[c] + (sum[c] * (255 - over[3]) + 127) / 255;
                    }
                }
            }
            const int alpha = sum[3];
            for (int c = 0; c < 3; ++c) {
                to[c] = alpha == 0 ? clear[c]
                                   : uint8_t(std::min(255, (sum[c] * 255 + alpha / 2) / alpha));
            }
            to[3] = uint8_t(alpha);
        }
    }
}

using LayoutPointer = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

}  // namespace

void setCaptionFontFolder(const std::string& folder) {
    fontFolderSetting() = folder;
}

std::string findCaptionFontFolder(const std::string& programFolder) {
    std::vector<std::string> candidates;
    if (!programFolder.empty()) {
        candidates.push_back(programFolder + "fonts/");
        candidates.push_back(programFolder + "../fonts/");
    }
#ifdef VELORIN_FONT_FOLDER
    candidates.push_back(VELORIN_FONT_FOLDER);
#endif
    for (const std::string& folder : candidates) {
        if (fileExists(folder + "DejaVuSans.ttf")) return folder;
    }
    return "";
}

bool layoutCaptionText(const std::string& text, bool markup, const CaptionStyle& style,
                       const std::string& fontFile, int maxEdge, CaptionRaster& raster,
                       std::string& error) {
    raster = CaptionRaster();
    FontSystem& fonts = fontSystem();

    PangoFontDescription* description = nullptr;
    if (!fontFile.empty()) {
        const PangoFontDescription* face = fontOfFile(fontFile);
        if (!face) {
            error = "not a font file fontconfig can read";
            return false;
        }
        description = pango_font_description_copy(face);
    } else {
        description = pango_font_description_from_string(style.font.c_str());
    }
    const float size = std::clamp(style.size, kCaptionSizeMin, kCaptionSizeMax);
    pango_font_description_set_absolute_size(description, double(size) * PANGO_SCALE);

    LayoutPointer layout(pango_layout_new(fonts.context), g_object_unref);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    if (markup) {
        PangoAttrList* attributes = nullptr;
        char* plain = nullptr;
        GError* failure = nullptr;
        if (!pango_parse_markup(text.c_str(), int(text.size()), 0, &attributes, &plain, nullptr,
                                &failure)) {
            error = failure ? failure->message : "markup does not parse";
            if (failure) g_error_free(failure);
            return false;
        }
        pango_layout_set_text(layout.get(), plain, -1);
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
        g_free(plain);
    } else {
        pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
    }
    static constexpr PangoAlignment kAlignments[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER,
                                                     PANGO_ALIGN_RIGHT, PANGO_ALIGN_LEFT};
    pango_layout_set_alignment(layout.get(), kAlignments[int(style.align)]);
    pango_layout_set_justify(layout.get(), style.align == CaptionAlign::Justify);
    if (style.spacing != 1) {
        pango_layout_set_line_spacing(
            layout.get(), std::clamp(style.spacing, kCaptionSpacingMin, kCaptionSpacingMax));
    }
    if (style.width > 0) {
        pango_layout_set_width(layout.get(), std::min(style.width, kCaptionWidthMax) * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
        if (logical.width > style.width) {
            raster.warnings.push_back("a wrap width of " + std::to_string(style.width) +
                                      " pixels is narrower than a glyph: laid out unwrapped");
            pango_layout_set_width(layout.get(), -1);
        }
    }
    noteMissingGlyphs(layout.get(), raster);

    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
    Box drawn{ink.x, ink.y, ink.x + std::max(0, ink.width), ink.y + std::max(0, ink.height)};
    const float outline = std::clamp(style.outlineWidth, 0.0f, kCaptionOutlineMax);
    drawn = drawn.grown(int(std::ceil(outline)));
    const bool shadow = style.shadowColor[3] > 0;
    const int blurRadius =
        int(std::ceil(std::clamp(style.shadowBlur, 0.0f, kCaptionShadowMax) / 3));
    const int shadowX =
        int(std::lround(std::clamp(style.shadowOffset[0], -kCaptionShadowMax, kCaptionShadowMax)));
    const int shadowY =
        int(std::lround(std::clamp(style.shadowOffset[1], -kCaptionShadowMax, kCaptionShadowMax)));
    Box image = drawn;
    if (shadow) image = image.joined(drawn.moved(shadowX, shadowY).grown(3 * blurRadius));

    // Pango's ink rectangle leaves out the antialiased fringe: draw with a margin, then keep
    // exactly the texels that took ink, and the border around them.
    constexpr int kMargin = 3;
    image = image.grown(kMargin);
    // What lies past the largest edge is cut anyway: it is not drawn either.
    const int drawLimit = std::max(1, maxEdge) + 2 * kMargin;
    const int drawWidth = std::min(image.right - image.left, drawLimit);
    const int drawHeight = std::min(image.bottom - image.top, drawLimit);
    const double originX = -image.left, originY = -image.top;

    // Each part is drawn as its own coverage (alpha) image, which Cairo fills several times
    // faster than colour; only markup, whose spans may carry colours, draws its letters in
    // colour. The parts are put together below, shadow under outline under letters.
    std::vector<CaptionLayer> layers;
    if (shadow) {
        CaptionLayer& layer =
            addLayer(layers, CAIRO_FORMAT_A8, drawWidth, drawHeight, style.shadowColor);
        cairo_t* shape = cairo_create(layer.surface);
        addGlyphPaths(shape, layout.get(), originX + shadowX, originY + shadowY);
        cairo_fill_preserve(shape);
        if (outline > 0) {
            strokeOutline(shape, outline);
        } else {
            cairo_new_path(shape);
        }
        cairo_destroy(shape);
        if (blurRadius > 0) blurAlpha(layer.surface, blurRadius);
    }
    if (outline > 0) {
        CaptionLayer& layer =
            addLayer(layers, CAIRO_FORMAT_A8, drawWidth, drawHeight, style.outlineColor);
        cairo_t* ring = cairo_create(layer.surface);
        addGlyphPaths(ring, layout.get(), originX, originY);
        strokeOutline(ring, outline);
        cairo_destroy(ring);
    }
    {
        CaptionLayer& layer = addLayer(layers, markup ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8,
                                       drawWidth, drawHeight, style.color);
        cairo_t* letters = cairo_create(layer.surface);
        const float* c = style.color;
        if (markup) cairo_set_source_rgba(letters, c[0], c[1], c[2], c[3]);
        cairo_move_to(letters, originX, originY);
        pango_cairo_show_layout(letters, layout.get());
        cairo_destroy(letters);
    }

    Box inked{drawWidth, drawHeight, 0, 0};
    for (const CaptionLayer& layer : layers) inked = inked.joined(inkedTexels(layer.surface));
    if (inked.right <= inked.left) inked = {kMargin, kMargin, kMargin, kMargin};  // no ink at all
    inked = inked.grown(kCaptionBorderTexels);
    raster.width = inked.right - inked.left;
    raster.height = inked.bottom - inked.top;
    if (raster.width > maxEdge || raster.height > maxEdge) {
        raster.notes.push_back(std::to_string(raster.width) + " x " +
                               std::to_string(raster.height) + " texels cut to at most " +
                               std::to_string(maxEdge) + " each way");
        raster.width = std::min(raster.width, maxEdge);
        raster.height = std::min(raster.height, maxEdge);
    }
    composeLayers(layers, inked.left, inked.top, style.color, raster);
    for (CaptionLayer& layer : layers) cairo_surface_destroy(layer.surface);
    return true;
}
