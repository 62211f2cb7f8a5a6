// Caption layout through Pango: a 2000-character paragraph at 48 px wrapped to 1600 px (the
// goal: 20 ms at most), the 100 one-line captions of a deck laid out at start-up (300 ms at
// most, all of them), and a caption with outline and blurred shadow. The layout is what
// `load` costs beyond the upload; drawing a caption later costs only its quad.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "effects/caption.h"
#include "effects/pango/caption_layout.h"

namespace {

std::string paragraph(std::size_t characters) {
    const std::string words =
        "Text layout is a solved problem: shaping, wrapping, alignment and fallback fonts. ";
    std::string text;
    while (text.size() < characters) text += words;
    text.resize(characters);
    return text;
}

void layOut(benchmark::State& state, const std::string& text, const CaptionStyle& style) {
    CaptionRaster raster;
    std::string error;
    // The font configuration is read once per process, at the first caption (its own figure
    // is BM_FirstCaptionOfTheProcess).
    layoutCaptionBytes("warm", CaptionSource::Text, style, "/nonexistent/", kCaptionEdgeLimit,
                       raster, error);
    for (auto _ : state) {
        if (!layoutCaptionBytes(text, CaptionSource::Text, style, "/nonexistent/",
                                kCaptionEdgeLimit, raster, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(raster.rgba.data());
    }
    state.counters["texels"] = double(raster.width) * raster.height;
}

// Reading the system's font configuration (every installed font, fontconfig's cache) and
// making the font map: once per process, before the first caption. Measured in a child
// process each time, as it happens once per run.
void BM_FirstCaptionOfTheProcess(benchmark::State& state) {
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            CaptionRaster raster;
            std::string error;
            _exit(layoutCaptionBytes("Hello", CaptionSource::Text, CaptionStyle(), "/nonexistent/",
                                     kCaptionEdgeLimit, raster, error)
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (status != 0) state.SkipWithError("the first caption failed");
    }
}
BENCHMARK(BM_FirstCaptionOfTheProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParagraphAt48PxWrappedTo1600(benchmark::State& state) {
    CaptionStyle style;
    style.size = 48;
    style.width = 1600;
    style.align = CaptionAlign::Left;
    layOut(state, paragraph(2000), style);
}
BENCHMARK(BM_ParagraphAt48PxWrappedTo1600)->Unit(benchmark::kMillisecond);

void BM_HundredOneLineCaptions(benchmark::State& state) {
    CaptionStyle style;
    style.size = 32;
    CaptionRaster raster;
    std::string error;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            layoutCaptionBytes("Slide " + std::to_string(i + 1) + ": what we learned",
                               CaptionSource::Text, style, "/nonexistent/", kCaptionEdgeLimit,
                               raster, error);
            benchmark::DoNotOptimize(raster.rgba.data());
        }
    }
}
BENCHMARK(BM_HundredOneLineCaptions)->Unit(benchmark::kMillisecond);

void BM_TitleWithOutlineAndSoftShadow(benchmark::State& state) {
    CaptionStyle style;
    style.size = 96;
    style.outlineWidth = 3;
    style.shadowOffset[0] = style.shadowOffset[1] = 6;
    style.shadowBlur = 12;
    style.shadowColor[3] = 0.6f;
    layOut(state, "Velorin Engine 2.02", style);
}
BENCHMARK(BM_TitleWithOutlineAndSoftShadow)->Unit(benchmark::kMillisecond);

}  // namespace
