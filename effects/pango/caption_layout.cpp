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

// Premultiplied native-endian ARGB to straight RGBA bytes. Clear texels take the text's
// colour, so filtering at the letters' edges blends towards it rather than towards black.
void copyStraightRgba(cairo_surface_t* surface, int left, int top, const float* textColor,
                      CaptionRaster& raster) {
    cairo_surface_flush(surface);
    const int surfaceWidth = cairo_image_surface_get_width(surface);
    const int surfaceHeight = cairo_image_surface_get_height(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t clear[3] = {uint8_t(std::lround(std::clamp(textColor[0], 0.0f, 1.0f) * 255)),
                              uint8_t(std::lround(std::clamp(textColor[1], 0.0f, 1.0f) * 255)),
                              uint8_t(std::lround(std::clamp(textColor[2], 0.0f, 1.0f) * 255))};
    raster.rgba.assign(std::size_t(raster.width) * std::size_t(raster.height) * 4, 0);
    for (int y = 0; y < raster.height; ++y) {
        const int fromY = top + y;
        const uint32_t* from =
            reinterpret_cast<const uint32_t*>(data + std::size_t(std::max(fromY, 0)) * stride);
        uint8_t* to = &raster.rgba[std::size_t(y) * raster.width * 4];
        for (int x = 0; x < raster.width; ++x) {
            const int fromX = left + x;
            const bool inside =
                fromX >= 0 && fromX < surfaceWidth && fromY >= 0 && fromY < surfaceHeight;
            const uint32_t pixel = inside ? from[fromX] : 0;
            const int alpha = int(pixel >> 24);
            for (int c = 0; c < 3; ++c) {
                const int premultiplied = int((pixel >> (16 - 8 * c)) & 0xFF);
                to[x * 4 + c] =
                    alpha == 0 ? clear[c]
                               : uint8_t(std::min(255, (premultiplied * 255 + alpha / 2) / alpha));
            }
            to[x * 4 + 3] = uint8_t(alpha);
        }
    }
}

// The smallest box holding every texel with any alpha; empty (right <= left) when none has.
Box inkedTexels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) == 0) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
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

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawWidth, drawHeight);
    cairo_t* cairo = cairo_create(surface);
    if (shadow) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, drawWidth, drawHeight);
        cairo_t* shape = cairo_create(mask);
        addGlyphPaths(shape, layout.get(), originX + shadowX, originY + shadowY);
        cairo_set_source_rgba(shape, 0, 0, 0, 1);
        cairo_fill_preserve(shape);
        if (outline > 0) {
            strokeOutline(shape, outline);
        } else {
            cairo_new_path(shape);
        }
        cairo_destroy(shape);
        if (blurRadius > 0) blurAlpha(mask, blurRadius);
        const float* c = style.shadowColor;
        cairo_set_source_rgba(cairo, c[0], c[1], c[2], c[3]);
        cairo_mask_surface(cairo, mask, 0, 0);
        cairo_surface_destroy(mask);
    }
    if (outline > 0) {
        addGlyphPaths(cairo, layout.get(), originX, originY);
        const float* c = style.outlineColor;
        cairo_set_source_rgba(cairo, c[0], c[1], c[2], c[3]);
        strokeOutline(cairo, outline);
    }
    const float* c = style.color;
    cairo_set_source_rgba(cairo, c[0], c[1], c[2], c[3]);
    cairo_move_to(cairo, originX, originY);
    pango_cairo_show_layout(cairo, layout.get());
    cairo_destroy(cairo);

    Box inked = inkedTexels(surface);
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
    copyStraightRgba(surface, inked.left, inked.top, style.color, raster);
    cairo_surface_destroy(surface);
    return true;
}
