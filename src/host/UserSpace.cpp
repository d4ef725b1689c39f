/*
 * Reads the bytes of a list API's user space. readInt and writeInt convert 4-byte big-endian
 * integers. peekHeader checks the generic header, and readHeader adds the test that the whole list
 * lies inside the retrieved bytes. objectNames and fieldHeadingLines walk the entries at
 * listOffset + k * entrySize and decode their text. Every failed check goes through bad, which
 * throws HostError.
 */
#include "host/UserSpace.h"

#include "common/Error.h"
#include "common/Text.h"
#include "host/HostText.h"

#include <cstring>

namespace zelvaro::userspace {

namespace {

// Never returns: every check relies on this to stop before reading past what it found wrong.
[[noreturn]] void bad(const QString& what)
{
    // What the space holds may be anything: no control character reaches a message.
    throw HostError(QStringLiteral("The list space is not readable: %1.").arg(printable(what)));
}

// No bounds check of its own: callers keep offset + width inside data, for entries through
// readHeader and the entry minimums.
QString text(const QByteArray& data, qint64 offset, int width, int ccsid)
{
    return hosttext::decode(data.constData() + offset, width, ccsid);
}

// The header's own texts (format, API, status) are of the invariant
// characters every EBCDIC page shares.
QString headerText(const QByteArray& data, qint64 offset, int width)
{
    return text(data, offset, width, hosttext::DefaultCcsid);
}

} // namespace

// Sign comes from the top bit: 00 00 01 2C reads 300, FF FF FF FF reads -1, which is why
// peekHeader rejects negative counts. The caller keeps offset + 4 within data.
qint32 readInt(const QByteArray& data, qint64 offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + offset);
    return qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) |
                  quint32(p[3]));
}

// Mirrors readInt: 300 is written as 00 00 01 2C; data must already hold offset + 4 bytes.
void writeInt(QByteArray& data, qint64 offset, qint32 value)
{
    const auto v = quint32(value);
    data[offset] = char(v >> 24);
    data[offset + 1] = char(v >> 16);
    data[offset + 2] = char(v >> 8);
    data[offset + 3] = char(v);
}

Header peekHeader(const QByteArray& data, const QString& format, int minimumEntry)
{
    // With at least 192 bytes, every header field read below (the last is ListCcsid at 140, ending
    // at 144) lies inside data.
    if (data.size() < HeaderSize)
        bad(QStringLiteral("%1 bytes, fewer than its header").arg(data.size()));
    const QString status = headerText(data, InformationStatus, 1);
    if (status == QLatin1String("I")) bad(QStringLiteral("the list is incomplete (status I)"));
    const QString written = headerText(data, FormatName, 8);
    if (written != format)
        bad(QStringLiteral("format %1 where %2 was asked for").arg(written.trimmed(), format));
    Header h;
    h.listOffset = readInt(data, ListOffset);
    h.entryCount = readInt(data, EntryCount);
    h.entrySize = readInt(data, EntrySize);
    h.ccsid = readInt(data, ListCcsid);
    // The entry size is checked only when there are entries, so an empty list may name any size.
    if (h.entryCount < 0) bad(QStringLiteral("%1 entries").arg(h.entryCount));
    if (h.entryCount > 0 && h.entrySize < minimumEntry)
        bad(QStringLiteral("entries of %1 bytes, fewer than %2")
                .arg(h.entrySize)
                .arg(minimumEntry));
    // Also rejects negative offsets, so no list can start before or inside the header.
    if (h.listOffset < HeaderSize)
        bad(QStringLiteral("the list starts at %1, inside the header").arg(h.listOffset));
    return h;
}

Header readHeader(const QByteArray& data, const QString& format, int minimumEntry)
{
    // Example: list at 400, 3 entries of 30 bytes end at 490, so data needs at least 490 bytes.
    const Header h = peekHeader(data, format, minimumEntry);
    // 64-bit arithmetic: counts and sizes from the space cannot overflow it.
    if (h.listEnd() > data.size())
        bad(QStringLiteral("the list ends at %1, past the %2 bytes retrieved")
                .arg(h.listEnd())
                .arg(data.size()));
    return h;
}

QStringList objectNames(const QByteArray& data)
{
    // A 30-byte minimum keeps each entry's 10-byte name inside the list.
    const Header h = readHeader(data, QStringLiteral("OBJL0100"), ObjectEntrySize);
    QStringList names;
    for (qint64 k = 0; k < h.entryCount; ++k)
        names << text(data, h.listOffset + k * h.entrySize, 10, h.ccsid);
    return names;
}

QStringList fieldHeadingLines(const QByteArray& data)
{
    const Header h = readHeader(data, QStringLiteral("FLDL0100"), FieldEntryMinimum);
    QStringList lines;
    for (qint64 k = 0; k < h.entryCount; ++k) {
        const qint64 at = h.listOffset + k * h.entrySize;
        // The headings are in their own CCSID where the entry names one.
        const qint32 own = h.entrySize >= HeadingCcsid + 4 ? readInt(data, at + HeadingCcsid) : 0;
        // The entry's own CCSID at 276 is read only when entries hold at least 280 bytes;
        // otherwise, or when it is zero or negative, the list's CCSID applies.
        const int headingCcsid = own > 0 ? own : h.ccsid;
        // The name and the three headings (side by side in the entry), each
        // decoded in one piece and taken without its trailing blanks.
        const QString name = text(data, at, 10, h.ccsid);
        // Bytes 152 to 211 hold the three headings, ending exactly at the 212-byte minimum.
        // Example: name CUSTNO with headings Customer, number and blank gives "CUSTNO=Customer
        // number " with a trailing blank.
        const QString headings = text(data, at + 152, 60, headingCcsid);
        const QStringView parts[] = {rtrimmedView(name),
                                     rtrimmedView(QStringView(headings).mid(0, 20)),
                                     rtrimmedView(QStringView(headings).mid(20, 20)),
                                     rtrimmedView(QStringView(headings).mid(40, 20))};
        QString line;
        // The extra 3 are the "=" and the two separating blanks.
        line.reserve(parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() + 3);
        line += parts[0];
        line += QLatin1Char('=');
        line += parts[1];
        line += QLatin1Char(' ');
        line += parts[2];
        line += QLatin1Char(' ');
        line += parts[3];
        lines << line;
    }
    return lines;
}

} // namespace zelvaro::userspace
