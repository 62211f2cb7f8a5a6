// Fuzzes the OBJ reader: line classes, numbers, face forms, block numbering and the split at the
// vertex limit. Every input is read through the real reader and the result checked against the
// invariants every model keeps (fuzz/model_fuzz.h).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::readAndCheck(ModelFileKind::Obj, data, size);
    return 0;
}
