/*
 * Builds and compares photo identities from a file's size and a SHA-1 of its leading bytes, and
 * writes and parses the key=value text of info files. IdentifyPhoto and IsSamePhoto both go
 * through ContentOf, so an identity taken earlier and a file checked later are measured the same
 * way. For a full identity, InfoFileTextOf and ParseInfoFileText are each other's inverse.
 */
#include "platform/PhotoIdentity.h"

#include "platform/DecimalText.h"
#include "platform/FileNameText.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Enough of a JPEG to hold its header and the start of its picture: two
// photos alike this far are the same photo.
constexpr qint64 HeadBytes = 64 * 1024;

const QString FileKey = QStringLiteral("photo");
const QString DayKey = QStringLiteral("day");
const QString SizeKey = QStringLiteral("size");
const QString HeadKey = QStringLiteral("head");

struct FileContent
{
    qint64 size = 0;
    QString head;
};

std::optional<FileContent> ContentOf(const std::filesystem::path &photo)
{
    QFile file(QString::fromStdU16String(photo.u16string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(HeadBytes);
    // An empty read from a file that has bytes means the read failed. An empty file still gets an
    // identity, with the digest of no bytes.
    if (head.isEmpty() && file.size() > 0)
        return std::nullopt;
    return FileContent{file.size(), QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex())};
}

} // namespace

std::optional<PhotoIdentity> IdentifyPhoto(const std::filesystem::path &photo, const QDate &day)
{
    const std::optional<FileContent> content = ContentOf(photo);
    if (!content)
        return std::nullopt;
    return PhotoIdentity{FileNameText(photo.filename()), day.toString(QStringLiteral("yyyyMMdd")), content->size,
                         content->head};
}

bool IsSamePhoto(const PhotoIdentity &identity, const std::filesystem::path &photo)
{
    const std::optional<FileContent> content = ContentOf(photo);
    return content && content->size == identity.size && content->head == identity.head;
}

QString InfoFileTextOf(const std::optional<PhotoIdentity> &photo, int count)
{
    QString text;
    if (photo) {
        text += FileKey + QLatin1Char('=') + photo->file + QLatin1Char('\n');
        text += DayKey + QLatin1Char('=') + photo->day + QLatin1Char('\n');
        text += SizeKey + QLatin1Char('=') + QString::number(photo->size) + QLatin1Char('\n');
        text += HeadKey + QLatin1Char('=') + photo->head + QLatin1Char('\n');
    }
    // The count ends the text without a line feed: for no photo and count 3 the whole text is "3".
    return text + QString::number(count);
}

InfoFileText ParseInfoFileText(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only one final line feed is dropped, so the count is the last element of the split.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    InfoFileText parsed;
    parsed.count = DecimalValue(lines.takeLast());
    PhotoIdentity photo;
    int found = 0;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without '=', or starting with it, are skipped. Unknown keys below do not count
        // toward the four.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == FileKey)
            photo.file = value;
        else if (key == DayKey)
            photo.day = value;
        else if (key == SizeKey)
            photo.size = value.toLongLong();
        else if (key == HeadKey)
            photo.head = value;
        else
            continue;
        ++found;
    }
    // An identity is kept only when four known keys were seen and its file name and digest are not
    // empty.
    if (found == 4 && !photo.file.isEmpty() && !photo.head.isEmpty())
        parsed.photo = photo;
    return parsed;
}
