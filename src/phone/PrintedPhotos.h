#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// The photos the page may show and take orders for: those in the event's
// print records (the day before counts too: an event runs past midnight)
// whose printed file is still in Pic_R. A guest's text is only ever
// compared with these names and numbers; the file comes from the folder's
// own listing, never from the text.
class PrintedPhotos
{
public:
    struct Photo
    {
        QString name; // as in the printed list: the file name cut before its first "."
        std::filesystem::path file;
        QDate day; // the record day it was printed on, which its orders name
    };

    // The photo named `text` exactly, or else the one whose picture number
    // `text` writes (leading zeros allowed): what the label printed on it shows.
    std::optional<Photo> Find(const QString &text);
    // Every photo the event printed, in name order.
    QStringList Names();

private:
    using Photos = std::map<QString, Photo>;
    // The event's photos, read again at most once a second so a crowd of
    // phones does not reread the folder for every request.
    std::shared_ptr<const Photos> Current();
    static Photos ReadEvent();

    std::mutex m_lock;
    std::shared_ptr<const Photos> m_photos;
    std::chrono::steady_clock::time_point m_readAt;
};
