// The two library functions a compiler may call on its own for block
// copies and clears, as there is no C library here.
#include <stddef.h>

extern "C" void* memset(void* destination, int value, size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    while (count-- > 0) *d++ = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- > 0) *d++ = *s++;
    return destination;
}
