// Fuzzes the 3DS reader: the chunk walk, cut and damaged chunks, counts, face lists and materials.
// Every input is read through the real reader and the result checked against the invariants every
// model keeps (fuzz/model_fuzz.h).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::readAndCheck(ModelFileKind::ThreeDs, data, size);
    return 0;
}
