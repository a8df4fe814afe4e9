// What the DOS test helpers share: the command tail and a text file written
// through DOS.
#pragma once

#include <stdint.h>

#include "platform/dos/dos_calls.h"
#include "platform/pc/pc_services.h"

namespace helper {

// Up to `most` blank-separated words of the command tail from the PSP, each
// NUL-terminated in place, into `words`; returns how many there are.
inline int command_words(char** words, int most) {
    // The PSP's command tail sits at offset 80h of our own segment; the
    // address comes through asm so that the compiler does not take a
    // constant pointer for an empty object.
    char* psp_tail;
    asm("movl $0x80, %0" : "=r"(psp_tail));
    const int length = static_cast<uint8_t>(psp_tail[0]);
    char* tail = psp_tail + 1;
    tail[length] = '\0';
    int count = 0;
    for (int i = 0; i < length && count < most; ++i) {
        if (tail[i] == ' ' || tail[i] == '\r') continue;
        words[count++] = &tail[i];
        while (i < length && tail[i] != ' ' && tail[i] != '\r') ++i;
        tail[i] = '\0';
    }
    return count;
}

// The first word of the command tail, or "" when there is none.
inline char* command_tail() {
    static char none[] = "";
    char* word = none;
    command_words(&word, 1);
    return word;
}

inline uint16_t parse_hex(const char* text) {
    uint16_t value = 0;
    for (; *text != '\0'; ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : 0;
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

// A file built up in memory and written at once.
class TextFile {
  public:
    void put(char c) {
        if (length_ < sizeof buffer_) buffer_[length_++] = c;
    }
    void put(const char* s) {
        while (*s != '\0') put(*s++);
    }
    void put_hex(uint16_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            put("0123456789ABCDEF"[(value >> shift) & 15]);
    }
    void line_end() { put("\r\n"); }
    void save(const char* name) {
        const uint16_t handle = dos::dos_create(name);
        dos::dos_write(handle, buffer_, length_);
        dos::dos_close(handle);
    }

  private:
    char buffer_[8192];
    uint16_t length_ = 0;
};

}  // namespace helper
