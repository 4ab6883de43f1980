/*
 * Answers a guest's text with a photo the event printed whose file is still in Pic_R, from one
 * index shared by all callers. Current compares the event's days and the stamps of the day
 * records, the folder and the picture-number file with those the index was read for, and rebuilds
 * it through Read only when any differ. Callers keep their own shared pointer, so a rebuild never
 * changes an index one of them is reading. Find and Names only ever go through Current.
 */
#include "phone/PrintedPhotos.h"

#include "compose/PictureNumber.h"
#include "platform/DecimalText.h"
#include "platform/EventDays.h"

#include <QDir>

#include <map>


namespace {

const std::filesystem::path PrintedFolder{"Pic_R"};

// Only ASCII digits pass: QChar::isDigit also accepts other scripts' digits, which the check above
// 0x7f turns away, and more than ten characters is refused outright.
bool AllDigits(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return false;
    return true;
}

// The print records whose photos the page offers: the event's days'.
std::vector<std::filesystem::path> RecordFiles(const QStringList &days)
{
    std::vector<std::filesystem::path> files;
    for (const QString &day : days)
        files.push_back(PrintRecordFile(day));
    return files;
}

} // namespace

std::optional<PrintedPhotos::Photo> PrintedPhotos::Find(const QString &text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    const std::shared_ptr<const Index> index = Current();
    if (const auto named = index->byName.find(wanted); named != index->byName.end())
        return named->second;
    if (!AllDigits(wanted))
        return std::nullopt;
    const int number = LeadingDigitsValue(wanted);
    // Zero or less is never looked up; the number leads to a name, and the photo comes from
    // byName, which holds every name byNumber was built from.
    if (const auto numbered = index->byNumber.find(number); number > 0 && numbered != index->byNumber.end())
        return index->byName.at(numbered->second);
    return std::nullopt;
}

QStringList PrintedPhotos::Names()
{
    QStringList names;
    for (const auto &[name, photo] : Current()->byName)
        names.append(name);
    return names;
}

std::shared_ptr<const PrintedPhotos::Index> PrintedPhotos::Current()
{
    QStringList days = EventDayStamps();
    Stamps stamps = SourceStamps(days);
    // The stamps are read before the lock, so file checks do not hold it; the rebuild runs under
    // it, so concurrent callers wait for one read instead of each reading.
    const std::lock_guard lock(m_lock);
    if (!m_index || m_index->days != days || m_index->stamps != stamps)
        m_index = std::make_shared<const Index>(Read(std::move(days), std::move(stamps)));
    return m_index;
}

PrintedPhotos::Stamps PrintedPhotos::SourceStamps(const QStringList &days)
{
    Stamps stamps;
    for (const std::filesystem::path &record : RecordFiles(days))
        stamps.push_back(FileIo::StampOf(record));
    stamps.push_back(FileIo::StampOf(PrintedFolder));
    stamps.push_back(FileIo::StampOf(PictureNumberFile));
    return stamps;
}

PrintedPhotos::Index PrintedPhotos::Read(QStringList days, Stamps stamps)
{
    std::map<QString, QDate> printed;
    for (const EventPhoto &photo : EventPrintedPhotos())
        printed.emplace(photo.name, photo.day);
    Index index;
    index.days = std::move(days);
    index.stamps = std::move(stamps);
    const QFileInfoList files =
        QDir(QString::fromStdString(PrintedFolder.string())).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = PictureNumberKey(file.fileName());
        // A name that starts with "." is kept whole by the desk, so it would
        // not survive as the first part of an order's file name.
        const auto day = printed.find(name);
        if (name.startsWith(QLatin1Char('.')) || day == printed.end() || index.byName.count(name))
            continue;
        index.byName.emplace(name, Photo{name, file.filesystemFilePath(), day->second});
    }
    for (const auto &[name, photo] : index.byName)
        if (const int number = PictureNumberOf(name); number > 0)
            index.byNumber.emplace(number, name);
    return index;
}
