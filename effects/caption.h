// Captions: a text file laid out into a texture of its own.
//
// `load ("title")` ends here when no model, image or program is called "title" but a file
// "title.txt" (UTF-8 text) or "title.markup" (Pango markup) exists, at most 64 KB. The text
// is laid out by Pango (effects/pango/caption_layout.h) in the scene's current caption style
// (`scene caption...`), overridden by "title.style" when the folder has one. The texture
// holds the text at the pixel size it was laid out at: in straight-alpha RGBA, exactly the
// text's ink (with its outline and shadow) plus one clear texel on every side, a power of two
// each way only where the driver needs that (the text then centred in it). Its size in texels
// is what `status captionw` and `captionh` answer. Render thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/caption_style.h"

struct Engine;
struct CaptionRaster;

constexpr std::size_t kCaptionFileLimit = 64 * 1024;  // bytes
constexpr int kCaptionEdgeLimit = 4096;               // the largest edge, as for images

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF. False at the
// first malformed sequence, whose first byte's offset is `badByte`.
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& codePoints, std::size_t& badByte);

// Which way up the text lies in the texture. Pictures on objects show the image's first row
// at the bottom; a flare's sprite shows it at the top, so a caption for a flare is stored the
// other way up.
enum class CaptionOrientation { Upright, UpsideDown };
enum class CaptionSource { Text, Markup };

// Checks and lays out the bytes of a caption file in
// `style`, whose font file, when it names one, is looked for in `dataFolder`. False with
// `error` set when the caption cannot be made: too large, not UTF-8, markup that does not
// parse, a font file that is not a font. Warnings (settings that fell back) and --verbose
// notes come back in the raster.
bool layoutCaptionBytes(const std::string& bytes, CaptionSource source, const CaptionStyle& style,
                        const std::string& dataFolder, int maxEdge, CaptionRaster& raster,
                        std::string& error);

// `load` of a caption: "<base>.txt" or "<base>.markup" laid out into a new repeating texture
// named `base` (the same index, whatever the orientation, when that name is loaded already).
// False when the file is missing or refused: `load` then answers as for a missing file. The
// reason ("title.txt: not UTF-8 (byte 4)") goes into `reason` when given, else to stderr.
// `index` is 0 when the texture table is full.
bool loadCaption(Engine& engine, const std::string& base, CaptionSource source,
                 CaptionOrientation orientation, int32_t& index, std::string* reason = nullptr);

// The texture of laid-out `bytes` in `style`, named `name`; `place` names it in warnings.
// False with `error` set when the text is refused; `index` is 0 when the table is full.
bool makeCaptionTexture(Engine& engine, const std::string& name, const std::string& place,
                        const std::string& bytes, CaptionSource source, const CaptionStyle& style,
                        CaptionOrientation orientation, int32_t& index, std::string& error);

// A Lua caption{}: `request` holds style lines ("setting: value", laid over the scene's
// current caption settings) in its first `styleLength` bytes, then the text. `index` is the
// new texture, 0 when the table is full, -1 when the text is refused (said on stderr).
bool captionFromText(Engine& engine, const std::string& request, CaptionSource source,
                     std::size_t styleLength, int32_t& index);

// The style a caption named `base` is laid out in: the scene's, with "<base>.style" of the
// data folder over it (its problems said on stderr).
CaptionStyle captionStyleFor(const Engine& engine, const std::string& base);
