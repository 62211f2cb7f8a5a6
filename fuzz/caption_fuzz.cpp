// Fuzzes caption layout: the first byte picks text or markup and the settings (wrapping,
// alignment, outline, shadow), the rest is the caption file. Any bytes must give either a
// refusal with a reason or an image of the size it reports, within the largest edge.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "effects/caption.h"
#include "effects/pango/caption_layout.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Small images keep each input fast; the layout's limits are the same at any edge.
constexpr int kEdge = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CaptionStyle style;
    style.size = float(8 + (choice >> 4) * 4);
    style.width = (choice & 0x02) ? 60 : 0;
    style.align = CaptionAlign((choice >> 2) & 3);
    style.outlineWidth = (choice & 0x40) ? 2.5f : 0;
    if (choice & 0x80) {
        style.shadowOffset[0] = 3, style.shadowOffset[1] = -2, style.shadowBlur = 5;
        style.shadowColor[3] = 0.5f;
    }
    const CaptionSource source = (choice & 1) ? CaptionSource::Markup : CaptionSource::Text;
    CaptionRaster raster;
    std::string error;
    if (!layoutCaptionBytes(bytes, source, style, "/nonexistent/", kEdge, raster, error)) {
        check(!error.empty());
        return 0;
    }
    check(raster.width >= 2 && raster.height >= 2);
    check(raster.width <= kEdge && raster.height <= kEdge);
    check(raster.rgba.size() == std::size_t(raster.width) * std::size_t(raster.height) * 4);
    return 0;
}
