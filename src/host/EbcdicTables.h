#pragma once

// The single-byte EBCDIC code pages of the host, by CCSID: one UTF-16 unit
// per byte (0xFFFF for a byte that is no character of the page). Generated
// at build time from the C library's iconv (cmake/generate_ebcdic_tables.py),
// so that host text reads alike on every platform.

namespace zelvaro::ebcdic {

struct Page {
    int ccsid;
    char16_t toUnicode[256];
};

extern const Page pages[];
extern const int pageCount;

} // namespace zelvaro::ebcdic
