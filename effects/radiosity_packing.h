// The lightmap layout of the radiosity baker: where every face of a material lies in its
// lightmap, the inset applied when a bake is finalised, the sample count of a subdivision
// depth and the names of lightmap files. Pure computation, no GL.
//
// Faces are packed in pairs, each pair filling one square cell of a grid: the even face the
// upper-left half, the odd face the lower-right half, one pixel apart. Each corner is four
// integers (x, y, 0, size), a homogeneous texture coordinate that addresses pixel (x, y) of
// a size x size lightmap.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxSubdivision = 6;  // 4095 samples a face; deeper asks for gigabytes

// The number of cells per row the layout starts from for `faceCount` faces.
int startingCellCount(int faceCount);

// The corners of `faceCount` faces in a lightmap of edge `size` (12 integers a face). The
// layout starts from startingCellCount cells a row and takes more cells (smaller ones) until
// every corner lies inside 0..size, so that no face runs past the lightmap or over another
// face. False when even one-pixel cells cannot hold the faces: the corners are then clamped
// into the lightmap and faces share texels.
bool packLightmapCorners(int faceCount, int size, std::vector<int32_t>& corners);

// Pulls every face's corners one or two pixels inwards, so that filtering at the edges of a
// face reads its own colour and not its neighbour's (applied once, when a bake is finalised).
void insetLightmapCorners(std::vector<int32_t>& corners);

// Samples a face takes at subdivision depth `depth` (1..kMaxSubdivision): 4^depth - 1.
int64_t samplesPerFace(int depth);

// "<object>_<g><m>_lite", the name the model cache asks for (without a separator between
// the two numbers).
std::string lightmapName(const std::string& objectName, int group, int material);
