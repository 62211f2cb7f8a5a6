// The texture table: loading images from the data folder into the 255 entries, the single
// upload path with the engine's filtering modes, and the operations that create, find, rename
// and free entries. Render thread, with the GL context current for anything that uploads.
#pragma once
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

int findTexture(const Engine& engine, const std::string& name);
bool loadImagePixels(const Engine& engine, const std::string& name, ImagePixels& image);
int loadTexture(Engine& engine, const std::string& name, int wrap);
void uploadPixels(Engine& engine, const uint8_t* pixels, int internalFormat, int format,
                  int width, int height, int target);
void setFilterMode(Engine& engine, int mode);
int createTexture(Engine& engine, const uint8_t* pixels, int width, int height);
void freeTexture(Engine& engine, int index);
void freeAllTextures(Engine& engine);
void swapTextureNames(Engine& engine, int a, int b);
int loadBumpTextures(Engine& engine, const std::string& name);
