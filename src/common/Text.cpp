/*
 * Provides small text helpers shared across the program: trimming at either or one end, SQL
 * single-quoting (also appended straight into a statement buffer), quoting of library and table
 * names, fixed-width padding, ASCII-only upper-casing, line breaks folded to blanks, control
 * characters shown as escapes for messages, and a byte-for-character Windows-1252 codec. Several
 * return their input unchanged when there is nothing to do. The heavier ones write into one
 * pre-sized buffer through raw UTF-16 pointers.
 */
#include "common/Text.h"

#include <algorithm>

namespace zelvaro {

QString trimmed(const QString& text)
{
    const QStringView view = trimmedView(text);
    // Nothing trimmed: the original string itself is returned, with no new one built.
    if (view.size() == text.size()) return text;
    return view.toString();
}

QStringView trimmedView(QStringView text)
{
    // Blanks and control characters (up to U+0020) at both ends; fixed-width
    // cells end in many blanks.
    const char16_t* p = text.utf16();
    const qsizetype begin = ascii::firstAbove(p, text.size(), u' ');
    // An empty text, or one of only blanks and controls, gives an empty view at its start.
    if (begin == text.size()) return text.first(0);
    const qsizetype end = ascii::endAbove(p, text.size(), u' ');
    return text.mid(begin, end - begin);
}

void appendSqlQuoted(QString& out, QStringView text)
{
    // Text out already holds (a statement quoting part of itself) would
    // move with its growth: it is copied first.
    const char16_t* const held = reinterpret_cast<const char16_t*>(out.constData());
    const char16_t* const from = reinterpret_cast<const char16_t*>(text.utf16());
    if (!text.isEmpty() && from >= held && from < held + out.capacity()) {
        appendSqlQuoted(out, text.toString());
        return;
    }
    // Written in place after one growth at most: this builds every
    // statement (their buffers are reserved, so usually none).
    const qsizetype n = text.size();
    // (Counted from the first quote only: a search finds none in most.)
    const qsizetype first = text.indexOf(QLatin1Char('\''));
    const qsizetype quotes = first < 0 ? 0 : text.mid(first).count(QLatin1Char('\''));
    const qsizetype at = out.size();
    // Room for the text, one more character per quote, and the two outer quotes: O'Neil (6
    // characters, one quote) needs 9 and becomes 'O''Neil'.
    out.resize(at + n + quotes + 2);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + at;
    *dst++ = u'\'';
    // With no quote inside, the text goes across in one block copy.
    if (quotes == 0) {
        std::copy_n(text.utf16(), n, dst);
        dst += n;
    } else {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            *dst++ = c;
            if (c == u'\'') *dst++ = u'\'';
        }
    }
    *dst = u'\'';
}

QString sqlQuote(const QString& text)
{
    QString out;
    // Two more than the text fits a text without quotes, so only quoted text grows the buffer
    // again.
    out.reserve(text.size() + 2);
    appendSqlQuoted(out, text);
    return out;
}

QString qualifiedName(const QString& library, const QString& table)
{
    // E.g. LIB and T give "LIB"."T".
    return QLatin1Char('"') + library + QLatin1String("\".\"") + table + QLatin1Char('"');
}

QString padToWidth(const QString& text, int width)
{
    // A negative width counts as zero, so the result is empty.
    if (width < 0) width = 0;
    if (text.size() == width) return text;
    // E.g. ab at width 4 becomes ab followed by two blanks; abcdef at width 3 becomes abc.
    if (text.size() > width) return text.left(width);
    // One allocation: the text, then its blanks.
    QString out(width, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(out.data());
    std::copy_n(text.utf16(), text.size(), at);
    std::fill(at + text.size(), at + width, u' ');
    return out;
}

QString upperAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Subtracting 32 maps a..z onto A..Z; every other character, accented letters included,
        // stays as it is.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    }
    return out;
}

QString rtrimBlanks(const QString& text)
{
    const qsizetype end = rtrimmedView(text).size();
    // Nothing to strip returns the original string; otherwise only the leading part is copied.
    return end == text.size() ? text : text.left(end);
}

QString lineBreaksAsBlanks(const QString& text)
{
    // Without CR or LF the text is returned untouched, skipping the copy.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return text;
    QString out(text.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;
    const char16_t* const src = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = src[i];
        if (c == u'\r' || c == u'\n') {
            *dst++ = u' ';
            // CR LF is one line break.
            if (c == u'\r' && i + 1 < text.size() && src[i + 1] == u'\n') ++i;
        } else {
            *dst++ = c;
        }
    }
    // Each CR LF pair wrote one blank for two characters, so the result can be shorter than the
    // buffer: a, CR, LF, b becomes "a b".
    out.truncate(dst - begin);
    return out;
}

QString printable(const QString& text)
{
    auto isControl = [](QChar c) {
        // C0 controls below U+0020, and U+007F through U+009F.
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    };
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Two lowercase hex digits: U+0007 becomes \x07, U+009B becomes \x9b.
        if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString quotedForMessage(const QString& text)
{
    // Escaping comes first, so the quoting doubles only real quotes and the escapes sit inside the
    // quotes.
    return sqlQuote(printable(text));
}

namespace {
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    // Exactly one character per byte, so the lengths always match.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x80 to 0x9F are looked up in the 32-entry table by their offset from 0x80; every
        // other byte is its own code point, e.g. 0x41 gives U+0041 and 0xE9 gives U+00E9.
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char b = '?';
        // ASCII and U+00A0 to U+00FF are written as their own byte.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            b = char(c);
        } else {
            // Otherwise a linear search of the table gives 0x80 plus the matching index; a
            // character found in neither keeps the '?' set above.
            for (int k = 0; k < 32; ++k) {
                if (Cp1252High[k] == c) {
                    b = char(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = b;
    }
    return bytes;
}

} // namespace zelvaro
