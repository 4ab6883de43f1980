#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

// What tells one printed photo from another that got the same name later (a
// new photo after the day was archived, a photo taken out and replaced): the
// record day it was printed on, its file name, its size and a digest of its
// first bytes. A companion reads it cheaply from the photo it saw; the desk
// checks a file against it before it applies an order to it.
struct PhotoIdentity
{
    QString file;    // the photo's file name, as in Pic_R
    QString day;     // the record day, "yyyyMMdd"
    qint64 size = 0; // bytes
    QString head;    // SHA-1 of the first bytes, hexadecimal

    bool operator==(const PhotoIdentity &) const = default;
};

// The identity of the photo file as it is now, printed on `day` (the day of
// the desk's records, as their file names write it); nothing when it cannot
// be read.
std::optional<PhotoIdentity> IdentifyPhoto(const std::filesystem::path &photo, const QDate &day);
// True when the file is the photo `identity` names (same content; the day and
// the folder are not looked at).
bool IsSamePhoto(const PhotoIdentity &identity, const std::filesystem::path &photo);

// An info file's text: the companions' info files hold the copies on their
// last line; lines before it are ours to add. A photo's identity goes there
// as "key=value" lines, so a desk that reads only the last line still reads
// the count.
struct InfoFileText
{
    std::optional<PhotoIdentity> photo; // none in files of earlier companions
    int count = 0;
};

// The text a companion writes: the identity lines (when given), then the count.
// No line feed after the count, so no reader can take an empty last line for it.
QString InfoFileTextOf(const std::optional<PhotoIdentity> &photo, int count);
// Reads back what InfoFileTextOf wrote, or a file of an earlier companion (its
// count on the last line, a final line feed allowed). An identity missing any
// of its lines is none.
InfoFileText ParseInfoFileText(QString text);
