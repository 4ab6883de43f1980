#include "phone/PrintedPhotos.h"

#include "compose/PictureNumber.h"
#include "platform/DecimalText.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"

#include <QDir>

#include <set>

namespace {

const std::filesystem::path PrintedFolder{"Pic_R"};

bool AllDigits(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return false;
    return true;
}

// The print records whose photos the page offers.
std::vector<std::filesystem::path> RecordFiles()
{
    return {PrintRecordFile(TodayStamp())};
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
    Stamps stamps = SourceStamps();
    const std::lock_guard lock(m_lock);
    if (!m_index || m_index->stamps != stamps)
        m_index = std::make_shared<const Index>(Read(std::move(stamps)));
    return m_index;
}

PrintedPhotos::Stamps PrintedPhotos::SourceStamps()
{
    Stamps stamps;
    for (const std::filesystem::path &record : RecordFiles())
        stamps.push_back(FileIo::StampOf(record));
    stamps.push_back(FileIo::StampOf(PrintedFolder));
    stamps.push_back(FileIo::StampOf(PictureNumberFile));
    return stamps;
}

PrintedPhotos::Index PrintedPhotos::Read(Stamps stamps)
{
    std::set<QString> printed;
    for (const std::filesystem::path &record : RecordFiles()) {
        for (const QString &line : Utf16File::ReadLines(record).value_or(QStringList())) {
            const CountRecord entry = ParseCountLine(line);
            if (!entry.name.isEmpty())
                printed.insert(entry.name);
        }
    }
    Index index;
    index.stamps = std::move(stamps);
    const QFileInfoList files =
        QDir(QString::fromStdString(PrintedFolder.string())).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = PictureNumberKey(file.fileName());
        // A name that starts with "." is kept whole by the desk, so it would
        // not survive as the first part of an order's file name.
        if (name.startsWith(QLatin1Char('.')) || !printed.count(name) || index.byName.count(name))
            continue;
        index.byName.emplace(name, Photo{name, file.filesystemFilePath()});
    }
    for (const auto &[name, photo] : index.byName)
        if (const int number = PictureNumberOf(name); number > 0)
            index.byNumber.emplace(number, name);
    return index;
}
