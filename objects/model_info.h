// --model-info: reads one model file as loadModel would, without a window and without
// loading any texture, and prints its groups, materials, box and totals.
#pragma once
#include <cstdio>
#include <string>

// Prints the report of the model file at `path` (kind chosen by its extension: gfx, 3ds or
// obj) on `out`; 0 when read, 1 with the reason on `errors` when rejected.
int printModelInfo(const std::string& path, FILE* out = stdout, FILE* errors = stderr);
