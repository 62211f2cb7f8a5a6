// A PNG writer tuned for speed, for recording many frames: filter "up" on every row and the
// fastest deflate, about three times faster than the image library's fastest setting for
// files a little larger. Screenshots keep the image library's best compression.
#pragma once
#include <cstdint>
#include <string>

// Writes `height` rows of `width` BGR pixels, stored bottom-up with `pitch` bytes per row, as
// a 24-bit PNG. False when the file cannot be written.
bool writeFastPng(const uint8_t* pixels, int width, int height, int pitch, const std::string& path);
