// The texture table: loading images from the data folder into the 255 entries, the single
// upload path with the engine's filtering modes, and the operations that create, find, rename
// and free entries. Render thread, with the GL context current for anything that uploads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct Engine;

// Pixels as loaded: rows bottom-up, tightly packed, RGB or RGBA byte order.
struct ImagePixels {
    std::unique_ptr<uint8_t[]> data;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
};

// Largest of 64..4096 (powers of two) not above n; 64 when n < 64.
int fitPowerOfTwo(int n);
// The size an image of width x height is brought to, with the edge limit (0 = none).
void textureSizeFor(int width, int height, int maxTextureEdge, int& newWidth, int& newHeight);

// The filtering mode an upload really uses: forceTrilinear picks 6 or 5, then the mode is
// moved to its anisotropic or plain twin as `anisotropic` says.
int adjustFilterMode(int mode, bool anisotropic, bool forceTrilinear);

// Whether a missing file is worth a --verbose line. Optional images (a cube map's faces, the
// suffixed layers of a material) are usually simply not there; only a file that exists but
// cannot be used is reported for them.
enum class Presence { Expected, Optional };

// Makes the engine's GL context current before a texture call; nothing without a window.
void makeContextCurrent(Engine& engine);
// The lowest free entry of the table, -1 when it is full.
int firstFreeEntry(const Engine& engine);

// The GL texture of an index, 0 for index 0 ("no texture") and for indices outside the table.
uint32_t textureName(const Engine& engine, int index);

int findTexture(const Engine& engine, const std::string& name);
bool loadImagePixels(const Engine& engine, const std::string& name, ImagePixels& image,
                     Presence presence = Presence::Expected);
int loadTexture(Engine& engine, const std::string& name, int wrap,
                Presence presence = Presence::Expected);
// A texture decoded from an image file held in memory (PNG, JPEG or another format the image
// library reads), under `name` so that a second load of the same name shares the entry; the
// index, 0 when the bytes are no image or the table is full (--verbose says which).
int loadTextureFromBytes(Engine& engine, const std::string& name, const uint8_t* bytes, size_t size,
                         int wrap);
// Loads the image `name` into entry `index`, which must be free or the reserved entry 0; never
// shares an entry loaded under the same name elsewhere. False (the entry as before) when the
// image cannot be loaded.
bool loadTextureAt(Engine& engine, int index, const std::string& name, int wrap,
                   Presence presence = Presence::Expected);
// Uploads into the texture bound to `target` with the engine's filter mode; answers the
// maximum anisotropy it set (0 for none).
float uploadPixels(Engine& engine, const uint8_t* pixels, int internalFormat, int format, int width,
                   int height, int target);
void setFilterMode(Engine& engine, int mode);
int createTexture(Engine& engine, const uint8_t* pixels, int width, int height);
// An RGBA texture made in memory (rows bottom-up) in the lowest free entry under `name`, so
// that it is found by name as a loaded image is; the index, 0 when the table is full.
int createNamedTexture(Engine& engine, const std::string& name, const uint8_t* rgba, int width,
                       int height, int wrap);
// Entry 0 also stands for "no texture"; 0 is ignored when it is the reserved entry, and a
// texture that occupied entry 0 leaves it reserved when freed.
void freeTexture(Engine& engine, int index);
// Empties all 255 entries, entry 0 included (start-up reserves it again).
void freeAllTextures(Engine& engine);
void swapTextureNames(Engine& engine, int a, int b);
// The emboss pair: the height map at half intensity in the returned entry and its inverse
// in the next one. Takes the lowest two adjacent free entries; 0 when there are none.
int loadBumpTextures(Engine& engine, const std::string& name,
                     Presence presence = Presence::Expected);

// Keeps entry 0 out of every loader's reach while it is free, so that the first texture a
// script loads is never index 0 ("no texture"). In use, id 0, empty name.
void reserveNoTextureEntry(Engine& engine);
