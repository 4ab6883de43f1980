/*
 * Entry point of the face-counting tool. Help and version are answered before Qt starts. `--count`
 * counts the given photos headless and prints one line each. Otherwise it checks the arguments,
 * claims the program folder's lock when the folder has Config, and refuses to start when another
 * tool already answers on the companion listener. It then shows the window and routes each desk
 * message to it. Exit code 2 marks usage errors and a refused folder claim; 1 marks other
 * failures.
 */
#include "faces/FaceDetector.h"
#include "faces/PeopleCount.h"
#include "faces/PictureMemory.h"
#include "faces/ui/FacesWindow.h"
#include "instance/ProgramFolderCheck.h"
#include "instance/ProgramFolderClaim.h"
#include "instance/StartRefusal.h"
#include "platform/CompanionListener.h"
#include "platform/ProgramCommandLine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

namespace {

// Printed on standard error when the arguments cannot be used.
constexpr char Usage[] = "Usage: vellora-faces [--home-folder | PROGRAM_FOLDER]\n"
                         "       vellora-faces --count PHOTO...   prints \"N<TAB>path\" per photo\n";

constexpr char Help[] = "Usage: vellora-faces [--home-folder | PROGRAM_FOLDER]\n"
                        "       vellora-faces --count PHOTO...\n"
                        "Counts the people in the photos the desk prints, so its automatic reprint\n"
                        "gives one copy each.\n"
                        "\n"
                        "It works in the desk's program folder: PROGRAM_FOLDER, else the current\n"
                        "folder, or ~/Vellora with --home-folder. A folder the desk has not run in\n"
                        "is named in the window and left alone.\n"
                        "\n"
                        "  --home-folder     work in ~/Vellora, as the launcher does\n"
                        "  PROGRAM_FOLDER    the desk's program folder to work for\n"
                        "  --count PHOTO...  print \"N<TAB>path\" per photo and exit\n"
                        "  --version         print the version and exit\n"
                        "  --help            print this help and exit\n";

// "N<TAB>path" per photo, the whole picture counted; 1 when a photo could not be read.
int CountPhotos(const QStringList &photos)
{
    // One detector serves every photo. If its cascade cannot be read, no photo is tried and the
    // exit code is 1.
    const FaceDetector detector;
    if (!detector.Ready()) {
        std::fprintf(stderr, "vellora-faces: cannot read %s\n", FaceDetector::CascadeFile());
        return 1;
    }
    int result = 0;
    for (const QString &photo : photos) {
        // A photo that cannot be read sets the result to 1 but does not stop the others. For
        // example, with a.jpg holding three people and b.jpg unreadable, the output is
        // "3<TAB>a.jpg", b.jpg is named on standard error, and the return is 1.
        const std::optional<int> people = CountPeople(photo.toStdString(), PhotoWindow(), detector);
        if (people) {
            std::printf("%d\t%s\n", *people, qPrintable(photo));
        } else {
            std::fprintf(stderr, "vellora-faces: cannot read %s\n", qPrintable(photo));
            result = 1;
        }
        // Flushed per photo, so a process reading the pipe sees each count as soon as it is made.
        std::fflush(stdout);
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before Qt starts, so they work without a display.
    if (const auto answered = AnswerWithoutWindow(argc, argv, "vellora-faces", Help))
        return *answered;
    KeepPictureMemory();
    if (argc >= 2 && QByteArray(argv[1]) == "--count") {
        // Only a core application is made, so counting works without a display.
        QCoreApplication app(argc, argv);
        // mid(2) drops the program name and "--count"; with no photo left, the usage text is
        // printed and the exit code is 2.
        const QStringList photos = app.arguments().mid(2);
        if (photos.isEmpty()) {
            std::fputs(Usage, stderr);
            return 2;
        }
        return CountPhotos(photos);
    }
    if (WantsHomeFolder(argc, argv) && !EnterHomeFolder("vellora-faces"))
        return 1;
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // The home-folder option was already handled by EnterHomeFolder and is dropped before the
    // folder argument is checked.
    arguments.removeAll(QString::fromLatin1(HomeFolderOption));
    // At most one argument, and never an option. For example, "vellora-faces a b" and
    // "vellora-faces -x" both end with code 2.
    if (arguments.size() > 1 || (!arguments.isEmpty() && arguments.first().startsWith(u'-'))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // One tool per program folder: a second one would count the same photos
    // and hand the desk their copies twice.
    // A folder the desk never ran in is only named in the window: claiming
    // it would leave the tool's files there.
    const QString programFolder = arguments.isEmpty() ? QDir::currentPath() : arguments.first();
    // Stays empty for a folder without Config, and the window then holds no lock for it.
    std::optional<ProgramLock> folderLock;
    // The folder claim comes before the listener check. A second start in the same folder is
    // therefore refused by the claim, which also asks the running window forward, and exits with
    // 2. A start in another folder reaches the listener check and exits with 1.
    if (IsProgramFolder(programFolder.toStdString())) {
        std::variant<ProgramLock, QString> claim = ClaimProgramFolder(programFolder.toStdString(), FacesProgram);
        if (const QString *refusal = std::get_if<QString>(&claim)) {
            TellStartRefused(*refusal);
            return 2;
        }
        folderLock.emplace(std::move(std::get<ProgramLock>(claim)));
    }
    // And one tool per desk's machine: a second one would take the desk's
    // messages from the first.
    if (CompanionListener::Answers(FacesWindow::Title())) {
        TellStartRefused(QStringLiteral("人数统计程序已经在运行。"));
        return 1;
    }
    CompanionListener listener;
    // A failed listen only warns: the window still works, counting on its own pass interval.
    if (!listener.Listen(FacesWindow::Title()))
        QMessageBox::warning(nullptr, QStringLiteral("提示"),
                             QStringLiteral("不能接收打印程序的消息：人数统计照常进行，只是收不到打印程序的通知。"));
    FacesWindow window(programFolder, std::move(folderLock));
    // The message's content is not read; any message makes the window note it and refresh.
    QObject::connect(&listener, &CompanionListener::Received, &window, [&window](const CopyDataMessage &) {
        window.DeskMessage();
    });
    window.show();
    return app.exec();
}
