// The default font: DejaVu Sans, rendered by tools/make-font while the engine is built and
// compiled into it (build/generated/default_font_data.cpp). Captions use it when no font was
// loaded from the data folder, so a caption never depends on a file the author forgot.
// Its licence is docs/third-party/DejaVu-fonts-LICENSE.txt.
#pragma once

struct Font;

// The default font with its image's coverage, decoded on first use and kept for the run.
const Font& defaultFont();
