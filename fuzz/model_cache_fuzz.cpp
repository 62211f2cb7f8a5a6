// Fuzzes the model-cache reader: both byte orders, both versions, every count against the bytes
// left. Every input is read through the real reader and the result checked against the invariants
// every model keeps (fuzz/model_fuzz.h).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::readAndCheck(ModelFileKind::Cache, data, size);
    return 0;
}
