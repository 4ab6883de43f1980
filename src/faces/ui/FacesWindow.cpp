/*
 * Builds the tool's window and ties it to one program folder at a time. HoldFolder keeps the
 * folder's lock and the socket that brings this window forward, and Watch runs a FaceWatch there.
 * A 500 ms timer pulls FaceWatch::Status into the labels. Choosing another folder claims it first
 * and stops the old passes before the old lock goes, so the old folder's passes never outlive its
 * lock. A folder without Config gets no FaceWatch; the window shows the not-a-program-folder
 * message instead.
 */
#include "faces/ui/FacesWindow.h"

#include "faces/FaceWatch.h"
#include "instance/ProgramFolderCheck.h"
#include "instance/ProgramFolderClaim.h"
#include "instance/WindowForward.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <variant>

using namespace std::chrono_literals;

namespace {

// Handed to FaceWatch as the time between its passes, so a waiting photo is picked up within about
// a second.
constexpr auto PassInterval = 1000ms;
// The window polls the watch's status twice a second; nothing pushes changes to it.
constexpr int RefreshMs = 500;
QString PathText(const std::filesystem::path &path)
{
    // An empty path, as in a default WatchStatus when nothing is watched, shows a placeholder
    // instead of a blank label.
    return path.empty() ? QStringLiteral("（未设置）") : QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

} // namespace

QString FacesWindow::Title()
{
    // main uses this same text as the name the companion listener answers to, so changing it
    // changes which running tool a second start finds.
    return QStringLiteral("Vellora - JPG照片中人的数量  Powered By OpenCV");
}

FacesWindow::FacesWindow(const QString &programFolder, std::optional<ProgramLock> folderLock, QWidget *parent)
    : QWidget(parent)
    , m_program(new QLabel(this))
    , m_printed(new QLabel(this))
    , m_info(new QLabel(this))
    , m_problem(new QLabel(this))
    , m_written(new QLabel(this))
    , m_desk(new QLabel(this))
    , m_latest(new QListWidget(this))
    , m_refresh(new QTimer(this))
{
    // Each row pairs a caption in column 0 with a selectable, word-wrapped value label in column
    // 1, which takes the spare width.
    setWindowTitle(Title());
    auto *grid = new QGridLayout;
    const auto addRow = [grid](int row, const QString &caption, QLabel *value) {
        grid->addWidget(new QLabel(caption), row, 0, Qt::AlignTop);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        grid->addWidget(value, row, 1);
    };
    addRow(0, QStringLiteral("程序目录："), m_program);
    addRow(1, QStringLiteral("监视的已打印照片："), m_printed);
    addRow(2, QStringLiteral("信息文件目录："), m_info);
    addRow(3, QStringLiteral("打印程序消息："), m_desk);
    grid->setColumnStretch(1, 1);

    auto *choose = new QPushButton(QStringLiteral("选择程序目录…"), this);
    connect(choose, &QPushButton::clicked, this, &FacesWindow::ChooseFolder);
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(choose, 0, Qt::AlignLeft);
    layout->addWidget(m_problem);
    layout->addWidget(new QLabel(QStringLiteral("最近数过的照片（人数）：")));
    layout->addWidget(m_latest, 1);
    layout->addWidget(m_written);
    resize(520, 460);

    // The timer starts before Watch so that the first ShowStatus, called from Watch, is followed
    // by regular refreshes.
    connect(m_refresh, &QTimer::timeout, this, &FacesWindow::ShowStatus);
    m_refresh->start(RefreshMs);
    // The lock and forward socket are taken over before the watch starts, matching the order
    // ChooseFolder keeps.
    HoldFolder(programFolder, std::move(folderLock));
    Watch(programFolder);
}

FacesWindow::~FacesWindow() = default;

void FacesWindow::DeskMessage()
{
    // Without a watch (a folder that is not a program folder) the message is still shown as a
    // status refresh but triggers no pass.
    if (m_watch)
        m_watch->NoteDeskMessage();
    ShowStatus();
}

void FacesWindow::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择打印程序运行的目录"), m_programFolder);
    if (folder.isEmpty())
        return;
    // Unlike a folder given at start, a chosen folder without Config is refused outright and the
    // current folder stays watched.
    if (!IsProgramFolder(folder.toStdString())) {
        QMessageBox::information(this, QStringLiteral("提示"), NotAProgramFolder(FacesProgram, folder.toStdString()));
        return;
    }
    std::error_code ignored;
    // Its own folder again keeps the lock it holds (a second lock of the
    // same file would be refused even to this process).
    const bool same = m_folderLock
        && std::filesystem::equivalent(m_programFolder.toStdString(), folder.toStdString(), ignored);
    // With `same`, the lock already held is kept and only the watch restarts. equivalent() reports
    // false on an error such as a missing path, so such a folder is claimed anew.
    if (!same) {
        std::optional<ProgramLock> lock = ClaimFolder(folder);
        // On refusal the old folder, its lock and its passes stay as they were.
        if (!lock)
            return;
        m_watch.reset(); // the old folder's passes end before its lock goes
        HoldFolder(folder, std::move(lock));
    }
    Watch(folder);
}

std::optional<ProgramLock> FacesWindow::ClaimFolder(const QString &programFolder)
{
    std::variant<ProgramLock, QString> claim = ClaimProgramFolder(programFolder.toStdString(), FacesProgram);
    if (const QString *refusal = std::get_if<QString>(&claim)) {
        QMessageBox::information(this, QStringLiteral("提示"), *refusal);
        return std::nullopt;
    }
    return std::move(std::get<ProgramLock>(claim));
}

void FacesWindow::HoldFolder(const QString &programFolder, std::optional<ProgramLock> folderLock)
{
    // Without a lock no forward socket is served either, so a second start cannot raise a window
    // that holds no folder.
    m_forward.reset(); // the old folder's socket goes with its lock
    m_folderLock.reset();
    if (!folderLock)
        return;
    m_folderLock.emplace(std::move(*folderLock));
    m_forward = std::make_unique<WindowForward>(programFolder.toStdString(), FacesProgram);
    m_forward->Serve(this);
}

void FacesWindow::Watch(const QString &programFolder)
{
    m_watch.reset(); // the old folder's passes end first
    m_programFolder = programFolder;
    // Checked again here, so a folder that lacks Config gets no passes; m_watch stays null and
    // ShowStatus words the problem itself.
    if (IsProgramFolder(programFolder.toStdString())) {
        m_watch = std::make_unique<FaceWatch>(programFolder.toStdString(), PassInterval);
        m_watch->Start();
    }
    ShowStatus();
}

void FacesWindow::ShowStatus()
{
    // With no watch, a default WatchStatus gives empty paths, no message time and an empty list.
    const WatchStatus status = m_watch ? m_watch->Status() : WatchStatus{};
    m_program->setText(PathText(m_programFolder.toStdString()));
    m_printed->setText(PathText(status.folders.printed));
    m_info->setText(PathText(status.folders.infoFolder));
    m_desk->setText(status.deskMessageAt.isNull()
                        ? QStringLiteral("还没有收到")
                        : QStringLiteral("%1 收到（自动补打已开始，立即查看新照片）")
                              .arg(status.deskMessageAt.toString(QStringLiteral("HH:mm:ss"))));
    const QString problem = m_watch ? status.problem : NotAProgramFolder(FacesProgram, m_programFolder.toStdString());
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    QStringList rows;
    for (const CountedPhoto &photo : status.latest)
        rows << QStringLiteral("%1    %2 人    %3")
                    .arg(photo.key.name)
                    .arg(photo.people)
                    .arg(photo.countedAt.toString(QStringLiteral("HH:mm:ss")));
    // The list is rebuilt only when its length or first row changes. A steady list is left alone,
    // which keeps the operator's selection and scroll position across the 500 ms refreshes. For
    // example, a capped list of five that gains a new newest photo keeps its length, but its first
    // row differs, so it is still rebuilt.
    if (rows.size() != m_latest->count() || (m_latest->count() > 0 && m_latest->item(0)->text() != rows.value(0))) {
        m_latest->clear();
        m_latest->addItems(rows);
    }
    m_written->setText(QStringLiteral("今天已写信息文件：%1 个").arg(status.writtenToday));
}
