// The files a finalised bake leaves: "<object>_<g><m>_lite.png" for every baked material and
// the object's version-2 model cache with its lightmap corners, in the data folder.
//
// Every file is written under a temporary name beside its target and renamed over it, so a
// process that dies mid-write leaves the old file whole; an object's cache is written only
// after all its lightmaps were, so a cache never points at a lightmap that is not there.
// Each failure is reported on stderr.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;
struct BakedMaterial;

// Writes the lightmaps of the listed (restored) materials and the caches of their objects.
// A material that was not sampled to the end, or whose name an earlier one took, writes no
// lightmap; an object writes its cache when every listed material of it is complete and
// saved, once per cache file.
void saveBakeFiles(Engine& engine, const std::vector<const BakedMaterial*>& baked);

// `size` x `size` RGB pixels, bottom row first, as a PNG at `path`, through a temporary file
// renamed into place. False (the old file untouched) when it cannot be written.
bool writeLightmapFile(const std::vector<uint8_t>& rgb, int size, const std::string& path);
