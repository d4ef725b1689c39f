#pragma once

#include <QtGlobal>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELVARO_ASCII_SSE2 1
#endif

// Widening host text into fixed-width UTF-16 columns, narrowing values into
// the lines of the change report, and the blanks that pad fixed-width
// values: every character value of every row read, and every value a run
// compares or changes, passes here, so whole blocks are converted and
// checked at once where the processor allows (every x86-64 one does).
namespace zelvaro::ascii {

// Widens n bytes into dst; false when a byte is not ASCII (dst then holds
// nothing useful).
inline bool widen(char16_t* dst, const char* src, qsizetype n)
{
    qsizetype i = 0;
#ifdef ZELVARO_ASCII_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(bytes) != 0) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    // Most values are shorter than a block: eight and four bytes at once
    // before the last few (never a byte past the value read).
    if (i + 8 <= n) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(bytes) != 0) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(bytes, zero));
        i += 8;
    }
    if (i + 4 <= n) {
        int word;
        std::memcpy(&word, src + i, 4);
        const __m128i bytes = _mm_cvtsi32_si128(word);
        if (_mm_movemask_epi8(bytes) != 0) return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(bytes, zero));
        i += 4;
    }
#endif
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(src[i]);
        if (b >= 0x80) return false;
        dst[i] = char16_t(b);
    }
    return true;
}

// Whether n bytes are all ASCII.
inline bool isAscii(const char* src, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, src + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(src[i]) >= 0x80) return false;
    }
    return true;
}

// n blanks from dst on: the padding of a value shorter than its column.
inline void fillBlanks(char16_t* dst, qsizetype n)
{
    qsizetype i = 0;
#ifdef ZELVARO_ASCII_SSE2
    const __m128i blanks = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blanks);
    if (i + 4 <= n) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), blanks);
        i += 4;
    }
#endif
    for (; i < n; ++i)
        dst[i] = u' ';
}

// Narrows UTF-16 into bytes while each unit is printable ASCII (a blank to
// a tilde: no control character) and none of the four stop characters;
// returns how many units were narrowed (n when all were).
inline qsizetype narrowUntil(char* dst, const char16_t* src, qsizetype n, char16_t stop0,
                             char16_t stop1, char16_t stop2, char16_t stop3)
{
    qsizetype i = 0;
#ifdef ZELVARO_ASCII_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i blank = _mm_set1_epi16(short(0x20));
    const __m128i del = _mm_set1_epi16(short(0x7F));
    const __m128i s0 = _mm_set1_epi16(short(stop0));
    const __m128i s1 = _mm_set1_epi16(short(stop1));
    const __m128i s2 = _mm_set1_epi16(short(stop2));
    const __m128i s3 = _mm_set1_epi16(short(stop3));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, high), zero);
        // Below a blank, or DEL: a control character (the ASCII test made
        // every unit small enough for the signed compare).
        const __m128i control =
            _mm_or_si128(_mm_cmplt_epi16(units, blank), _mm_cmpeq_epi16(units, del));
        const __m128i stops = _mm_or_si128(
            control,
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, s0), _mm_cmpeq_epi16(units, s1)),
                         _mm_or_si128(_mm_cmpeq_epi16(units, s2), _mm_cmpeq_epi16(units, s3))));
        if (_mm_movemask_epi8(_mm_andnot_si128(stops, ascii)) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(units, units));
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = src[i];
        if (u >= 0x7F || u < 0x20 || u == stop0 || u == stop1 || u == stop2 || u == stop3) return i;
        dst[i] = char(u);
    }
    return n;
}

// The length of n UTF-16 units without their trailing blanks (a 320-wide
// column holding a 100-character text ends in 220).
inline qsizetype lengthWithoutTrailingBlanks(const char16_t* s, qsizetype n)
{
#ifdef ZELVARO_ASCII_SSE2
    const __m128i blanks = _mm_set1_epi16(0x20);
    for (; n >= 8; n -= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        const unsigned notBlank =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, blanks))) & 0xFFFFu;
        if (notBlank != 0) return n - 8 + (std::bit_width(notBlank) - 1) / 2 + 1;
    }
#endif
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return n;
}

// Where the first of n units of a and b differ; n when none does.
inline qsizetype firstDifference(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype i = 0;
#ifdef ZELVARO_ASCII_SSE2
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) & 0xFFFFu;
        if (differ != 0) return i + std::countr_zero(differ) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (a[i] != b[i]) return i;
    }
    return n;
}

// The first unit from `from` on that is not a blank; n when none is.
inline qsizetype firstNotBlank(const char16_t* s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#ifdef ZELVARO_ASCII_SSE2
    const __m128i blanks = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const unsigned notBlank =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, blanks))) & 0xFFFFu;
        if (notBlank != 0) return i + std::countr_zero(notBlank) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] != u' ') return i;
    }
    return n;
}

// Where the units above `floor` begin and end (blanks and control
// characters at both ends of a value, with floor 0x20): the first such unit
// (n when none is) and one past the last (0 when none is).
inline qsizetype firstAbove(const char16_t* s, qsizetype n, char16_t floor)
{
    qsizetype i = 0;
#ifdef ZELVARO_ASCII_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(short(floor));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Units not above the floor saturate to zero.
        const unsigned above =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, limit), zero))) &
            0xFFFFu;
        if (above != 0) return i + std::countr_zero(above) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] > floor) return i;
    }
    return n;
}

inline qsizetype endAbove(const char16_t* s, qsizetype n, char16_t floor)
{
#ifdef ZELVARO_ASCII_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(short(floor));
    for (; n >= 8; n -= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        const unsigned above =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, limit), zero))) &
            0xFFFFu;
        if (above != 0) return n - 8 + (std::bit_width(above) - 1) / 2 + 1;
    }
#endif
    while (n > 0 && s[n - 1] <= floor)
        --n;
    return n;
}

} // namespace zelvaro::ascii
