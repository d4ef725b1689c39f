#include "host/HostText.h"

#include "common/Error.h"
#include "host/EbcdicTables.h"

#include <QHash>
#include <array>
#include <map>

namespace zelvaro::hosttext {

namespace {

// One code page: its bytes' characters and the way back (Latin-1
// characters, nearly all host text, by a table; the others by a hash).
struct CodePage {
    const char16_t* toUnicode = nullptr;
    std::array<qint16, 256> fromLatin1{}; // the byte, or -1
    QHash<char16_t, char> fromUnicode;
};

const CodePage* page(int ccsid)
{
    static std::map<int, CodePage> pages; // its entries stay where they are
    // A list is read, and a space written, field after field in one CCSID.
    // (Host text is read and written on the program's one thread.)
    static const CodePage* last = nullptr;
    static int lastCcsid = 0;
    if (last && lastCcsid == ccsid) return last;
    const auto it = pages.find(ccsid);
    if (it != pages.end()) {
        lastCcsid = ccsid;
        return last = &it->second;
    }
    for (int i = 0; i < ebcdic::pageCount; ++i) {
        if (ebcdic::pages[i].ccsid != ccsid) continue;
        CodePage& p = pages[ccsid];
        p.toUnicode = ebcdic::pages[i].toUnicode;
        p.fromLatin1.fill(-1);
        // The first byte of a character wins (a page lists each once).
        for (int b = 255; b >= 0; --b) {
            const char16_t c = p.toUnicode[b];
            if (c == 0xFFFF) continue;
            p.fromUnicode.insert(c, char(b));
            if (c < 256) p.fromLatin1[c] = qint16(b);
        }
        lastCcsid = ccsid;
        return last = &p;
    }
    return nullptr;
}

[[noreturn]] void unknown(int ccsid, const QString& why)
{
    throw HostError(
        QStringLiteral("The host's text is in CCSID %1, which cannot be read here (%2).")
            .arg(ccsid)
            .arg(why));
}

const CodePage& pageOrRefuse(int ccsid)
{
    if (ccsid <= 0 || ccsid >= 65535) unknown(ccsid, QStringLiteral("no code page"));
    const CodePage* p = page(ccsid);
    if (!p)
        unknown(ccsid, QStringLiteral("the code page IBM%1 is not known here")
                           .arg(ccsid, ccsid < 1000 ? 3 : 0, 10, QLatin1Char('0')));
    return *p;
}

} // namespace

bool known(int ccsid)
{
    return ccsid > 0 && ccsid < 65535 && page(ccsid) != nullptr;
}

QString decode(const char* bytes, qsizetype size, int ccsid)
{
    const CodePage& p = pageOrRefuse(ccsid);
    // The whole buffer in one pass, byte by byte through the page's table.
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = p.toUnicode[uchar(bytes[i])];
        if (c == 0xFFFF)
            unknown(ccsid, QStringLiteral("byte %1 is not valid in the code page").arg(i));
        out[i] = c;
    }
    return text;
}

QByteArray encodeFixed(const QString& text, int width, int ccsid, const QString& what)
{
    if (text.size() > width)
        throw HostError(QStringLiteral("%1 \"%2\" is longer than its %3 characters.")
                            .arg(what, text)
                            .arg(width));
    const CodePage& p = pageOrRefuse(ccsid);
    QByteArray bytes(width, char(0x40));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 256 && p.fromLatin1[c] >= 0) {
            bytes[i] = char(p.fromLatin1[c]);
            continue;
        }
        const auto it = p.fromUnicode.constFind(c);
        if (it == p.fromUnicode.constEnd())
            throw HostError(QStringLiteral("%1 \"%2\" holds a character CCSID %3 cannot hold.")
                                .arg(what, text)
                                .arg(ccsid));
        bytes[i] = *it;
    }
    return bytes;
}

} // namespace zelvaro::hosttext
