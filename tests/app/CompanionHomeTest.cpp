#include "faces/ui/FacesWindow.h"
#include "tests/support/ProgramFolder.h"

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every file and folder under `root`, relative to it.
std::set<std::string> Everything(const fs::path &root)
{
    std::set<std::string> found;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
        found.insert(fs::relative(entry.path(), root).string());
    return found;
}

// A fresh user's home, with the companion started from a terminal there.
struct FakeHome
{
    QTemporaryDir dir;

    fs::path Path() const { return dir.path().toStdString(); }
    fs::path ProgramFolder() const { return Path() / "Vellora"; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(variable));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    void Start(QProcess &process, const char *program, const QStringList &arguments) const
    {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(dir.path());
        process.start(QString::fromLatin1(program), arguments);
    }
};

} // namespace

// Started where the desk never ran (the home folder from a terminal, or a
// fresh ~/Vellora from the launcher), the phone companion names the folder,
// ends, and leaves no settings or event key behind.
TEST(CompanionHome, PhoneRefusesAFolderTheDeskNeverRanIn)
{
    const struct {
        QStringList arguments;
        std::set<std::string> leftInHome;
        const char *namedFolder;
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("0")}, {}, ""},
        {{QStringLiteral("--home-folder"), QStringLiteral("--port"), QStringLiteral("0")}, {"Vellora"}, "/Vellora"},
    };
    for (const auto &c : cases) {
        const FakeHome home;
        QProcess phone;
        home.Start(phone, PHONE_BINARY, c.arguments);
        ASSERT_TRUE(phone.waitForFinished(10000)) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(phone.exitCode(), 2);
        const QString said = QString::fromUtf8(phone.readAllStandardError());
        EXPECT_TRUE(said.contains(home.dir.path() + QString::fromLatin1(c.namedFolder) + QStringLiteral(" 不是 Vellora 的程序目录")))
            << said.toStdString();
        EXPECT_EQ(Everything(home.Path()), c.leftInHome);
    }
}

// The launchers' start: each companion works in ~/Vellora, where the desk
// made Config, and writes nowhere else in the home folder.
TEST(CompanionHome, LauncherStartWorksInTheProgramFolderUnderTheHome)
{
    const FakeHome home;
    ASSERT_TRUE(fs::create_directories(home.ProgramFolder() / "Config"));

    QProcess phone;
    home.Start(phone, PHONE_BINARY, {QStringLiteral("--home-folder"), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return phone.canReadLine(); }, 15000)) << phone.readAllStandardError().toStdString();
    EXPECT_TRUE(phone.readLine().startsWith("http://"));
    EXPECT_TRUE(fs::exists(home.ProgramFolder() / "Config" / "PhoneSeting.ini"));

    QProcess faces;
    home.Start(faces, FACES_BINARY, {QStringLiteral("--home-folder")});
    const fs::path facesLock = home.ProgramFolder() / "Config" / "VelloraFaces.lock";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(facesLock); }, 15000))
        << faces.readAllStandardError().toStdString();

    for (QProcess *process : {&phone, &faces}) {
        process->kill();
        process->waitForFinished(5000);
    }
    for (const std::string &path : Everything(home.Path()))
        EXPECT_TRUE(path == "Vellora" || path.starts_with("Vellora/")) << path;
}

// The face counter in a folder the desk never ran in: its window names the
// folder and says what to do, and the folder stays as it was.
TEST(CompanionHome, FaceCounterNamesAFolderTheDeskNeverRanIn)
{
    const ProgramFolder folder(ProgramFolder::Config::Omit);
    const QString path = QString::fromStdString(folder.Path().string());
    FacesWindow window(path, std::nullopt);
    bool named = false;
    for (const QLabel *label : window.findChildren<QLabel *>())
        named = named || (label->isVisibleTo(&window) && label->text().contains(path + QStringLiteral(" 不是 Vellora 的程序目录")));
    EXPECT_TRUE(named);
    EXPECT_TRUE(Everything(folder.Path()).empty());
}
