/*
 * Tries the table's names in order, lowering only the caller's letters because the table is
 * already lower case: "F5" gives 0x74.
 */
#include "platform/key_names.h"

#include <cctype>

namespace platform {

int keyCodeOfName(const char* name) {
    if (!name) return 0;
    for (const KeyName& key : kKeyNames) {
        const char* a = key.name;
        const char* b = name;
        while (*a && *b && *a == std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        if (*a == '\0' && *b == '\0') return key.code;
    }
    return 0;
}

}  // namespace platform
