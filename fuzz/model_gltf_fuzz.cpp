// Fuzzes the models read through Assimp, as glTF: an input starting with the binary magic
// "glTF" is read as a .glb, anything else as a .gltf (JSON). Read from memory, so no other file
// can be opened; the result is checked against the invariants every model keeps
// (fuzz/model_fuzz.h). tools/fuzz.sh gives each input a time limit of its own.
#include <cstring>

#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    fuzzing::readAndCheck(binary ? ModelFileKind::Glb : ModelFileKind::Gltf, data, size);
    return 0;
}
