/*
 * Keeps the record of counted photos. The constructor reads the file once into a set of keys and a
 * list in file order. Add writes the line to the file before it changes memory. Has, Latest and
 * CountedOn answer from memory under one mutex. Old lines without a digest go into a separate set
 * keyed by name and size only.
 */
#include "faces/CountRecord.h"

#include "platform/FileIo.h"

#include <QStringList>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

QString LineOf(const CountedPhoto &photo)
{
    return QStringList{photo.key.name, QString::number(photo.key.size), photo.key.head,
                       QString::number(photo.people), photo.countedAt.toString(Qt::ISODate)}
               .join(u'\t')
        + u'\n';
}

// A digest as IdentifyPhoto writes it: SHA-1 in hexadecimal. Earlier lines
// hold a file time there, in decimal seconds.
bool IsDigest(const QString &text)
{
    // Only the length is checked: any 40-character field is taken as a digest, and anything else
    // must parse as whole seconds.
    constexpr qsizetype DigestLength = 40;
    return text.size() == DigestLength;
}

std::optional<CountedPhoto> PhotoOf(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() != 5)
        return std::nullopt;
    bool sizeOk = false, timeOk = false, peopleOk = false;
    const bool digest = IsDigest(fields[2]);
    if (!digest)
        fields[2].toLongLong(&timeOk);
    // An old line keeps an empty head, which is what sends it to the name-and-size set in the
    // constructor.
    CountedPhoto photo{{fields[0], fields[1].toLongLong(&sizeOk), digest ? fields[2] : QString()},
                       fields[3].toInt(&peopleOk),
                       QDateTime::fromString(fields[4], Qt::ISODate)};
    // A line is dropped when it does not split into exactly five fields, its size or count is not
    // a number, or its name is empty; the empty piece after a final newline fails the field count.
    if (!sizeOk || !(digest || timeOk) || !peopleOk || photo.key.name.isEmpty())
        return std::nullopt;
    return photo;
}

} // namespace

PhotoKey KeyOf(const PhotoIdentity &photo)
{
    return {photo.file, photo.size, photo.head};
}

std::optional<PhotoKey> KeyOf(const fs::path &photo)
{
    const std::optional<PhotoIdentity> identity = IdentifyPhoto(photo, QDate());
    // The date passed is empty: only the file, size and head of the identity become the key.
    return identity ? std::optional(KeyOf(*identity)) : std::nullopt;
}

CountRecord::CountRecord(fs::path file)
    : m_file(std::move(file))
{
    const std::optional<FileIo::Contents> contents = FileIo::ReadAll(m_file);
    if (!contents)
        return;
    // A line cut short by a crash is not a photo; it is counted again.
    for (const QString &line : QString::fromUtf8(contents->bytes).split(u'\n')) {
        if (const std::optional<CountedPhoto> photo = PhotoOf(line)) {
            if (photo->key.head.isEmpty())
                m_earlier.emplace(photo->key.name, photo->key.size);
            else
                m_keys.insert(photo->key);
            m_photos.push_back(*photo);
        }
    }
}

fs::path CountRecord::FileIn(const fs::path &programFolder)
{
    return programFolder / "Config" / "FaceCounts.txt";
}

bool CountRecord::Has(const PhotoKey &key) const
{
    const std::lock_guard lock(m_mutex);
    // A photo whose name and size match an old line is known, whatever its digest.
    return m_keys.contains(key) || m_earlier.contains({key.name, key.size});
}

bool CountRecord::Add(const CountedPhoto &photo)
{
    const std::lock_guard lock(m_mutex);
    // When the write fails, memory stays unchanged, so Has stays false and the photo is counted on
    // a later pass.
    if (!FileIo::Append(m_file, LineOf(photo).toUtf8(), true))
        return false;
    m_keys.insert(photo.key);
    m_photos.push_back(photo);
    return true;
}

std::vector<CountedPhoto> CountRecord::Latest(int count) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<CountedPhoto> latest;
    // Walks from the newest end and stops at count. With 3 photos and count 20 it gives all 3; a
    // count of 0 or less gives none.
    for (auto photo = m_photos.rbegin(); photo != m_photos.rend() && static_cast<int>(latest.size()) < count; ++photo)
        latest.push_back(*photo);
    return latest;
}

int CountRecord::CountedOn(const QDate &date) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_photos.begin(), m_photos.end(),
                                          [&date](const CountedPhoto &photo) { return photo.countedAt.date() == date; }));
}
