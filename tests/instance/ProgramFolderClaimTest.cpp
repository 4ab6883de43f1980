#include "instance/ProgramFolderClaim.h"
#include "instance/WindowForward.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

#include <unistd.h>

namespace {

constexpr ProgramKind Kinds[] = {DeskProgram, PhoneProgram, FacesProgram};

// The claim on a thread of its own, while this thread's event loop answers
// the window socket it asks.
std::variant<ProgramLock, QString> ClaimAnswered(const std::filesystem::path &folder, const ProgramKind &kind)
{
    auto claimed = std::async(std::launch::async, [&] { return ClaimProgramFolder(folder, kind); });
    while (claimed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(20);
    return claimed.get();
}

} // namespace

// For each kind: the first claim holds the folder; a second claim of that
// kind is refused with the holder's process id and brings the holder's
// window forward; once the holder lets go, the folder can be claimed again.
TEST(ProgramFolderClaim, ASecondClaimOfAKindIsRefusedAndBringsTheHoldersWindowForward)
{
    for (const ProgramKind &kind : Kinds) {
        SCOPED_TRACE(kind.id);
        QTemporaryDir folder;
        const std::filesystem::path path = folder.path().toStdString();
        std::optional<std::variant<ProgramLock, QString>> first(ClaimProgramFolder(path, kind));
        ASSERT_TRUE(std::holds_alternative<ProgramLock>(*first));
        EXPECT_TRUE(std::filesystem::exists(LockFileOf(path, kind)));
        QWidget window;
        {
            WindowForward forward(path, kind);
            forward.Serve(&window);
            window.showMinimized();

            const std::variant<ProgramLock, QString> second = ClaimAnswered(path, kind);
            ASSERT_TRUE(std::holds_alternative<QString>(second));
            const QString message = std::get<QString>(second);
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(kind.title))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("已在此程序目录中运行（进程 %1），不能再次启动。").arg(::getpid())))
                << message.toStdString();
            EXPECT_FALSE(window.isMinimized());
        }
        first.reset();
        EXPECT_TRUE(std::holds_alternative<ProgramLock>(ClaimProgramFolder(path, kind)));
    }
}

// The desk and both companions run in one folder together: their locks
// never keep each other out.
TEST(ProgramFolderClaim, EachKindHoldsTheSameFolderAtOnce)
{
    QTemporaryDir folder;
    std::vector<std::variant<ProgramLock, QString>> claims;
    for (const ProgramKind &kind : Kinds)
        claims.push_back(ClaimProgramFolder(folder.path().toStdString(), kind));
    for (const auto &claim : claims)
        EXPECT_TRUE(std::holds_alternative<ProgramLock>(claim));
    // And the desk's lock keeps the file it always had.
    EXPECT_EQ(LockFileOf("/x", DeskProgram), std::filesystem::path("/x/Config/Vellora.lock"));
}

// A folder that cannot hold the lock is said to be unusable, not taken by
// another program.
TEST(ProgramFolderClaim, AFolderThatCannotHoldTheLockIsNamed)
{
    QTemporaryDir parent;
    const QString notAFolder = parent.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::variant<ProgramLock, QString> claim = ClaimProgramFolder(notAFolder.toStdString(), PhoneProgram);
    ASSERT_TRUE(std::holds_alternative<QString>(claim));
    EXPECT_TRUE(std::get<QString>(claim).contains(QStringLiteral("不能使用此程序目录"))) << std::get<QString>(claim).toStdString();
}
