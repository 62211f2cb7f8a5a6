// The GL half of a radiosity bake: sample views rendered into a framebuffer object, their
// weighted averages, the lightmaps painted from them and read back, the progress report.
//
// A sample view is the scene seen from a point of a face along the face's normal, through
// the object's bake angle, sampleViewSize pixels square. Views are memoised by (eye, target,
// field of view) for the whole bake: the corners that neighbouring sub-triangles share, and
// the corners of neighbouring faces of one plane, are rendered once; the scene does not
// change between samples (nothing time-driven steps, lightmaps are uploaded at the end), so
// the lightmaps are the same byte for byte.
//
// The window stays responsive: events are pumped between samples without running script
// requests; closing the window or the quit key ends the bake after the current sample, and
// what was not sampled is neither finished nor saved. Event pumping, progress and the final
// rate go by real time (platform::wallMilliseconds), since the scene's clock stands still
// during a bake, and for good under --fixed-step.
#pragma once
#include <cstdint>
#include <string>

class RadiosityBaker;

// Samples and paints every material of the record in this calc; marks those it finished
// complete. Needs the GL context.
void renderBakeSamples(RadiosityBaker& baker);

// The display list of the weighting quad: the whole view, texture coordinates 0..1.
uint32_t compileWeightingQuad();

// A sample's colour from the view's channel sums over `pixels` pixels: the averages, scaled
// by `litPower` when any is above `darkLevel`, clamped to 0..255 and truncated.
void averageSample(const uint64_t sums[3], uint64_t pixels, int darkLevel, float litPower,
                   uint8_t out[3]);

// "radiosity: 1234/8580 samples, 14 s left" from the samples done and the time so far.
std::string progressLine(int64_t done, int64_t total, uint32_t elapsedMilliseconds);
