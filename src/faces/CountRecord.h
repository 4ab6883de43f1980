#pragma once

#include "platform/PhotoIdentity.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

// One printed photo as the tool knows it: its file name in Pic_R and its
// content, its size and a digest of its first bytes (as PhotoIdentity reads
// them). A photo of the same name printed on another day (after the archive
// emptied Pic_R) is another photo. No file time is part of it: those move
// with clock corrections, and the tool's clock may differ from the desk's.
struct PhotoKey
{
    QString name;
    std::int64_t size = 0;
    QString head; // empty for a photo counted by an earlier version of the tool

    bool operator==(const PhotoKey &) const = default;
    bool operator<(const PhotoKey &other) const
    {
        return std::tie(name, size, head) < std::tie(other.name, other.size, other.head);
    }
};

PhotoKey KeyOf(const PhotoIdentity &photo);
std::optional<PhotoKey> KeyOf(const std::filesystem::path &photo);

struct CountedPhoto
{
    PhotoKey key;
    int people = 0;
    QDateTime countedAt;
};

// The photos counted so far, kept in a text file of the program folder
// ("Config/FaceCounts.txt", one UTF-8 line per photo: name, size, head
// digest, count, when counted; tab-separated), so a photo is counted once,
// also across restarts. Lines of an earlier version hold the photo's file
// time instead of its digest; such a photo is known by its name and size. A line reaches the file with one write before Add
// returns (FileIo::Append). Thread-safe.
class CountRecord final
{
public:
    explicit CountRecord(std::filesystem::path file);

    static std::filesystem::path FileIn(const std::filesystem::path &programFolder);

    bool Has(const PhotoKey &key) const;
    bool Add(const CountedPhoto &photo);
    // The last `count` photos counted, newest first.
    std::vector<CountedPhoto> Latest(int count) const;
    // Photos counted on the date.
    int CountedOn(const QDate &date) const;

private:
    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::set<PhotoKey> m_keys;
    std::set<std::pair<QString, std::int64_t>> m_earlier; // name and size of lines without a digest
    std::vector<CountedPhoto> m_photos;
};
