#pragma once

#include "platform/FileIo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The photos the page may show and take orders for: those in the event's
// print records (the day before counts too: an event runs past midnight)
// whose printed file is still in Pic_R. A guest's text is only ever
// compared with these names and numbers; the file comes from the folder's
// own listing, never from the text.
//
// Names and picture numbers are read into an index once per change of what
// they come from (the print records, Pic_R's listing, the picture numbers),
// seen by the files' stamps; a look-up between changes reads nothing.
// Safe from any thread.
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
    using Stamps = std::vector<std::optional<FileIo::Stamp>>;
    struct Index
    {
        std::map<QString, Photo> byName;
        std::map<int, QString> byNumber; // the first name in name order for a number
        QStringList days;                // the event's days it was read for
        Stamps stamps;                   // of what the index was read from
    };
    std::shared_ptr<const Index> Current();
    static Stamps SourceStamps(const QStringList &days);
    static Index Read(QStringList days, Stamps stamps);

    std::mutex m_lock;
    std::shared_ptr<const Index> m_index;
};
