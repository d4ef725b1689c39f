/*
 * Builds the bytes of a list user space as the host lays them out: a header recording format, API
 * name, offsets and sizes, then the caller's input parameters, then the list entries. put encodes
 * text fields in a given CCSID. objectEntry and fieldEntry make single entries that the caller
 * passes to buildList in its entries vector.
 */
#include "host/embedded/UserSpaceWriter.h"

#include "common/Error.h"
#include "host/HostText.h"

#include <cstring>

namespace zelvaro::userspace {

namespace {

// Text as the host writes it: cut to the field, a character the code page
// lacks as "?".
void put(QByteArray& data, qint64 offset, const QString& value, int width, int ccsid)
{
    const QString cut = value.left(width);
    QByteArray bytes;
    // When the whole text cannot be encoded, each character is encoded alone and any that fails
    // becomes "?".
    try {
        bytes = hosttext::encodeFixed(cut, width, ccsid, QStringLiteral("Text"));
    } catch (const HostError&) {
        bytes.clear();
        for (const QChar c : cut) {
            try {
                bytes += hosttext::encodeFixed(QString(c), 1, ccsid, QStringLiteral("Text"));
            } catch (const HostError&) {
                bytes +=
                    hosttext::encodeFixed(QStringLiteral("?"), 1, ccsid, QStringLiteral("Text"));
            }
        }
        // The fallback pads to the field width with 0x40 bytes.
        bytes += QByteArray(width - bytes.size(), char(0x40));
    }
    // Exactly `width` bytes are copied, so `offset + width` must lie inside `data`.
    memcpy(data.data() + offset, bytes.constData(), size_t(width));
}

} // namespace

QByteArray buildList(const QString& format, const QString& api, const QByteArray& inputParameters,
                     int entrySize, const std::vector<QByteArray>& entries, int ccsid)
{
    // The input parameters follow the header directly, and the list follows them. For example, 20
    // input bytes and 3 entries of 30 bytes put the list at HeaderSize + 20, with a list size of
    // 90.
    const qint64 inputOffset = HeaderSize;
    const qint64 listOffset = inputOffset + inputParameters.size();
    const qint64 listSize = qint64(entries.size()) * entrySize;
    // The space starts zero-filled, and only the user area is blanked.
    QByteArray data(listOffset + listSize, char(0));
    data.replace(UserArea, 64, QByteArray(64, char(0x40)));
    writeInt(data, GenericHeaderSize, HeaderSize);
    put(data, 68, QStringLiteral("0100"), 4, hosttext::DefaultCcsid);
    put(data, FormatName, format, 8, hosttext::DefaultCcsid);
    put(data, ApiUsed, api, 10, hosttext::DefaultCcsid);
    put(data, 90, QString(), 13, hosttext::DefaultCcsid);
    put(data, InformationStatus, QStringLiteral("C"), 1, hosttext::DefaultCcsid);
    // The space has already been sized, so SpaceUsed is its whole length.
    writeInt(data, SpaceUsed, qint32(data.size()));
    writeInt(data, InputOffset, qint32(inputOffset));
    writeInt(data, InputSize, qint32(inputParameters.size()));
    writeInt(data, HeaderOffset, qint32(listOffset));
    // The header section is empty, which is why its offset equals the list offset.
    writeInt(data, HeaderSectionSize, 0);
    writeInt(data, ListOffset, qint32(listOffset));
    writeInt(data, ListSize, qint32(listSize));
    writeInt(data, EntryCount, qint32(entries.size()));
    writeInt(data, EntrySize, entrySize);
    writeInt(data, ListCcsid, ccsid);
    data.replace(inputOffset, inputParameters.size(), inputParameters);
    for (size_t k = 0; k < entries.size(); ++k) {
        // An entry longer than `entrySize` is cut, and a shorter one leaves zeros after it.
        const qsizetype n = qMin<qsizetype>(entries[k].size(), entrySize);
        memcpy(data.data() + listOffset + qint64(k) * entrySize, entries[k].constData(), size_t(n));
    }
    return data;
}

QByteArray objectEntry(const QString& name, const QString& library, const QString& type, int ccsid)
{
    // The entry is pre-filled with 0x40 bytes, so anything past the three 10-byte fields keeps
    // that fill.
    QByteArray e(ObjectEntrySize, char(0x40));
    put(e, 0, name, 10, ccsid);
    put(e, 10, library, 10, ccsid);
    put(e, 20, type, 10, ccsid);
    return e;
}

QByteArray fieldEntry(const FieldEntry& field, int ccsid)
{
    QByteArray e(FieldEntrySize, char(0));
    put(e, 0, field.name, 10, ccsid);
    put(e, 32, QString(), 50, ccsid);
    put(e, 88, QString(), 64, ccsid);
    // Three 20-byte headings sit at offsets 152, 172 and 192.
    for (int h = 0; h < 3; ++h)
        put(e, 152 + 20 * h, field.headings[h], 20, ccsid);
    // Text description, data and heading CCSIDs.
    for (int offset : {HeadingCcsid - 8, HeadingCcsid - 4, int(HeadingCcsid)})
        writeInt(e, offset, ccsid);
    return e;
}

} // namespace zelvaro::userspace
