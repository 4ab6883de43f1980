#include "instance/ProgramFolderClaim.h"
#include "instance/WindowForward.h"
#include "tests/app/RunningProgram.h"
#include "tests/support/ProgramFolder.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string_view>

#include <unistd.h>

namespace {

struct Program
{
    ProgramKind kind;
    const char *binary;
    QStringList arguments; // the folder is the current one; the face counter is given it
};

// The face counter also refuses a second tool on the machine by its desk
// socket, and window sockets lie in the temporary folder: this test's own.
class SecondStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(m_folder.Path().string()));
    }

    void TearDown() override
    {
        if (m_tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }

    std::vector<Program> Programs() const
    {
        const QString here = QString::fromStdString(m_folder.Path().string());
        return {{DeskProgram, VELLORA_BINARY, {}},
                {PhoneProgram, PHONE_BINARY, {QStringLiteral("--port"), QStringLiteral("0")}},
                {FacesProgram, FACES_BINARY, {here}}};
    }

    // "NAME 已在此程序目录中运行（进程 PID），不能再次启动。" as the program said it.
    static bool SaysRunsAlready(const QString &said, const ProgramKind &kind, qint64 pid)
    {
        return said.contains(QString::fromUtf8(kind.title))
            && said.contains(QStringLiteral("已在此程序目录中运行（进程 %1），不能再次启动。").arg(pid));
    }

    ProgramFolder m_folder;
    QByteArray m_tmpdir;
};

} // namespace

// Each program started where one of its kind holds the folder (here this
// test, with a minimised window) ends with 2, names the holder, and brings
// the holder's window forward.
TEST_F(SecondStart, EachProgramIsRefusedWhereItsKindRunsAndBringsThatWindowForward)
{
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.kind.id);
        std::variant<ProgramLock, QString> held = ClaimProgramFolder(m_folder.Path(), program.kind);
        ASSERT_TRUE(std::holds_alternative<ProgramLock>(held));
        WindowForward forward(m_folder.Path(), program.kind);
        QWidget window;
        forward.Serve(&window);
        window.showMinimized();

        RunningProgram second(QString::fromUtf8(program.binary), {}, program.arguments);
        ASSERT_TRUE(second.Ended(30000));
        EXPECT_FALSE(second.Crashed());
        EXPECT_EQ(second.ExitCode(), 2);
        const QString said = QString::fromUtf8(second.Output());
        EXPECT_TRUE(SaysRunsAlready(said, program.kind, ::getpid())) << said.toStdString();
        EXPECT_FALSE(window.isMinimized());
    }
}

// Both companions for real: the first runs and answers for its window, the
// second in the same folder is refused naming the first, and the first
// goes on.
TEST_F(SecondStart, ACompanionStartedTwiceInOneFolderRunsOnce)
{
    for (const Program &program : Programs()) {
        if (std::string_view(program.kind.id) == DeskProgram.id)
            continue; // the desk's own test runs two desks
        SCOPED_TRACE(program.kind.id);
        RunningProgram first(QString::fromUtf8(program.binary), {}, program.arguments);
        ASSERT_TRUE(WaitFor([&] { return WindowForward::Ask(m_folder.Path(), program.kind); }, 30000))
            << first.Output().toStdString();

        RunningProgram second(QString::fromUtf8(program.binary), {}, program.arguments);
        ASSERT_TRUE(second.Ended(30000));
        EXPECT_EQ(second.ExitCode(), 2);
        const QString said = QString::fromUtf8(second.Output());
        EXPECT_TRUE(SaysRunsAlready(said, program.kind, first.Pid())) << said.toStdString();
        EXPECT_FALSE(first.Ended(500));
    }
}
