// Cube maps, sky faces and render targets: the textures besides plain 2D images. They live in
// the same texture table and go through the same upload path, with plain linear filtering
// while they are made. Render thread, with the GL context current.
#pragma once
#include <cstdint>
#include <string>

#include "textures/texture_table.h"

struct Engine;

// One face of a cube map as it is loaded: the file suffix and how its pixels are rearranged.
struct CubeFace {
    uint32_t target;  // GL_TEXTURE_CUBE_MAP_{POSITIVE,NEGATIVE}_{X,Y,Z}
    const char* suffix;
    bool mirrorRows;  // each row reversed, left to right
    bool flipRows;    // row order reversed, top to bottom
};
// ORDER: the loading order of the faces.
extern const CubeFace kCubeFaces[6];

// Whether the driver offers cube maps ("GL_ARB_texture_cube_map"); false without a context.
bool cubeMapsSupported(const Engine& engine);

// Reverses the pixels of every row (1, 3 or 4 bytes per pixel; other layouts are left alone).
void mirrorPixelRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
// Reverses the order of the rows.
void flipPixelRows(uint8_t* pixels, int width, int height, int bytesPerPixel);

// The six faces "<name>_right", "_left", "_top", "_bottom", "_back", "_front" as a cube map in
// the lowest free entry, named "CUBEMAP<index>"; with `makeDefault` it becomes the engine's
// default cube map (a default it replaces is freed). The index, 0 when environment maps are off,
// cube maps are not supported, the table is full or a face is missing (the entry and the filtering
// are then as before). With `Presence::Optional` a set whose first face is absent is not
// reported; a set that stops part way always is.
int loadCubeMap(Engine& engine, const std::string& name, bool makeDefault,
                Presence presence = Presence::Expected);

// The six 2D textures "<name>_top", "_bottom", "_left", "_right", "_back", "_front", loaded in
// this order with clamp-to-edge wrapping; each one's index goes into `faces` (0 for a face that
// failed). Returns the index of "_top", 0 when that one failed.
int loadSkyFaces(Engine& engine, const std::string& name, int faces[6]);

// (Re)creates entry `index` as a square render target whose edge is the power of two that fits
// the smaller side of the view, as one 2D texture or a cube map. False when the index is
// outside the table or the memory for the first upload cannot be had.
bool createRenderTexture(Engine& engine, int index, bool cube);

// A blank (black) RGB texture of width x height in the lowest free entry, for effects that copy
// the frame into it: linear filtering, no mipmaps and no compression, so that every later copy
// fits its storage; the engine's settings are restored afterwards. The index, 0 when the table
// is full or the memory cannot be had.
int createBlankTexture(Engine& engine, int width, int height);

// Brings `size` up to the next of 64..4096; false when it is above 4096 (size unchanged) or
// above `maxSize` (size := maxSize).
bool fitTextureSizeTo(int& size, int maxSize);
// The same with the driver's GL_MAX_TEXTURE_SIZE.
bool fitTextureSize(int& size);
