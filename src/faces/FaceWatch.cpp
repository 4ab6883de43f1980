#include "faces/FaceWatch.h"

#include "compose/PictureNumber.h"
#include "faces/FaceDetector.h"
#include "faces/PeopleCount.h"
#include "platform/Clock.h"
#include "platform/EventDays.h"
#include "platform/FileNameText.h"
#include "platform/PhotoIdentity.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr int ShownPhotos = 20;
constexpr int UnreadableGraceSeconds = 60;

bool IsJpegName(const fs::path &file)
{
    const QString extension = FileNameText(file.extension()).toLower();
    return extension == QStringLiteral(".jpg") || extension == QStringLiteral(".jpeg");
}

// A photo of the event still in Pic_R, and the record day it was printed on.
struct EventFile
{
    fs::path file;
    QDate day;
};

// The photos of Pic_R that the event's print records name, in the order the
// desk printed them. The records decide, not the files' dates: a photo
// printed at 23:59 belongs to the event after midnight too, a photo of an
// earlier event left in the folder does not, and a clock set right in the
// middle of the event changes nothing.
std::vector<EventFile> EventFiles(const fs::path &programFolder, const fs::path &printed)
{
    std::map<QString, fs::path> files; // the desk's name for each photo -> its file
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(printed, error)) {
        if (entry.is_regular_file(error) && IsJpegName(entry.path()))
            files.emplace(PictureNumberKey(FileNameText(entry.path().filename())), entry.path());
    }
    std::vector<EventFile> photos;
    for (const EventPhoto &photo : EventPrintedPhotos(programFolder)) {
        if (const auto file = files.find(photo.name); file != files.end())
            photos.push_back({file->second, photo.day});
    }
    return photos;
}

// The desk takes the photo's name as the info file's name up to its first ".".
fs::path InfoFileFor(const fs::path &infoFolder, const fs::path &photo)
{
    return infoFolder / (PictureNumberKey(FileNameText(photo.filename())) + QStringLiteral(".vellora")).toStdString();
}

fs::path StagedFileFor(const fs::path &infoFolder, const fs::path &photo)
{
    fs::path staged = infoFolder / photo.filename();
    staged += StagedSuffix;
    return staged;
}

} // namespace

FaceWatch::FaceWatch(fs::path programFolder, std::chrono::milliseconds interval)
    : m_program(std::move(programFolder))
    , m_interval(interval)
    , m_record(CountRecord::FileIn(m_program))
{
    Publish(ReadDeskFolders(m_program), {});
}

FaceWatch::~FaceWatch()
{
    m_workers.StopAndJoin();
}

int FaceWatch::Pass()
{
    const DeskFolders folders = ReadDeskFolders(m_program);
    QString problem = DeskFoldersProblem(folders);
    if (!m_detector) // reading the models takes a fifth of a second: not on the window's thread
        m_detector = std::make_unique<FaceDetector>();
    if (problem.isEmpty() && !m_detector->Ready())
        problem = QStringLiteral("读不到人脸检测数据：") + QString::fromUtf8(FaceDetector::CascadeFile());
    if (!problem.isEmpty()) {
        Publish(folders, problem);
        return 0;
    }
    FinishStaged(folders);
    int counted = 0;
    for (const EventFile &photo : EventFiles(m_program, folders.printed)) {
        if (WorkerStopRequested())
            break;
        const std::optional<PhotoKey> key = KeyFor(photo.file);
        if (!key || m_record.Has(*key))
            continue;
        if (CountPhoto(photo.file, photo.day, *key, folders)) {
            ++counted;
            Publish(folders, {});
        }
    }
    Publish(folders, {});
    return counted;
}

std::optional<PhotoKey> FaceWatch::KeyFor(const fs::path &photo)
{
    // Reading a photo's first bytes for every photo of the event on every
    // pass would cost; a file whose stamp is unchanged keeps its key.
    const std::optional<FileIo::Stamp> stamp = FileIo::StampOf(photo);
    if (!stamp)
        return std::nullopt;
    if (const auto known = m_keys.find(photo); known != m_keys.end() && known->second.first == *stamp)
        return known->second.second;
    const std::optional<PhotoKey> key = KeyOf(photo);
    if (key)
        m_keys.insert_or_assign(photo, std::pair(*stamp, *key));
    return key;
}

void FaceWatch::FinishStaged(const DeskFolders &folders)
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folders.infoFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(StagedSuffix))
            continue;
        const fs::path photo = folders.printed / name.substr(0, name.size() - std::strlen(StagedSuffix));
        const std::optional<PhotoKey> key = KeyFor(photo);
        std::error_code ignored;
        if (key && m_record.Has(*key))
            fs::rename(entry.path(), InfoFileFor(folders.infoFolder, photo), ignored);
        else
            fs::remove(entry.path(), ignored); // its photo is counted again
    }
}

bool FaceWatch::CountPhoto(const fs::path &photo, const QDate &day, const PhotoKey &key, const DeskFolders &folders)
{
    const PhotoWindow &window = WindowFor(folders.frameFile);
    const std::optional<int> counted = CountPeople(photo, window, *m_detector);
    // A photo that cannot be decoded whole may still be arriving: it is
    // looked at again. One that stays so (its content unchanged for a
    // minute of the program's clock) has nobody to count; the desk's rules
    // then give it the minimum, as a photo without faces.
    if (!counted) {
        const QDateTime now = Clock::Now();
        const QDateTime since = m_unreadable.try_emplace(key, now).first->second;
        if (since.secsTo(now) < UnreadableGraceSeconds)
            return false;
    }
    const int people = counted.value_or(0);
    const fs::path staged = StagedFileFor(folders.infoFolder, photo);
    // The photo's identity goes with its count: the desk applies the count to
    // this photo only, never to a later one that takes its name. It names the
    // record day the photo was printed on, which after midnight is the day before.
    const std::optional<PhotoIdentity> identity = IdentifyPhoto(photo, day);
    if (!FileIo::Replace(staged, FileIo::ToUtf16Le(InfoFileTextOf(identity, people))))
        return false; // tried again on the next pass
    if (!m_record.Add({key, people, Clock::Now()}))
        return false; // the staged file is dropped and the photo counted again
    m_unreadable.erase(key);
    std::error_code error;
    fs::rename(staged, InfoFileFor(folders.infoFolder, photo), error);
    return true;
}

const PhotoWindow &FaceWatch::WindowFor(const fs::path &frameFile)
{
    const std::optional<FileIo::Stamp> stamp = FileIo::StampOf(frameFile);
    if (frameFile != m_windowFile || stamp != m_windowStamp) {
        m_windowFile = frameFile;
        m_windowStamp = stamp;
        m_window = frameFile.empty() ? PhotoWindow() : PhotoWindow::FromTemplate(QImage(QString::fromStdString(frameFile.string())));
    }
    return m_window;
}

void FaceWatch::Start()
{
    m_workers.Start([this] {
        const std::stop_token stop = CurrentWorkerStop();
        while (!stop.stop_requested()) {
            Pass();
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, stop, m_interval, [this] { return m_woken; });
            m_woken = false;
        }
    });
}

void FaceWatch::Wake()
{
    {
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void FaceWatch::NoteDeskMessage()
{
    {
        const std::lock_guard lock(m_mutex);
        m_status.deskMessageAt = Clock::Now();
    }
    Wake();
}

WatchStatus FaceWatch::Status() const
{
    const std::lock_guard lock(m_mutex);
    return m_status;
}

void FaceWatch::Publish(const DeskFolders &folders, const QString &problem)
{
    std::vector<CountedPhoto> latest = m_record.Latest(ShownPhotos);
    const int today = m_record.CountedOn(Clock::Now().date());
    const std::lock_guard lock(m_mutex);
    m_status.folders = folders;
    m_status.problem = problem;
    m_status.latest = std::move(latest);
    m_status.writtenToday = today;
}
