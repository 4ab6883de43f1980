#include "instance/WindowForward.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

namespace {

// Asks on a thread of its own while this thread's event loop answers.
bool AskAnswered(const std::filesystem::path &folder, const ProgramKind &kind)
{
    auto asked = std::async(std::launch::async, [&] { return WindowForward::Ask(folder, kind); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(20);
    return asked.get();
}

} // namespace

// A second start asks the first program's window to come forward: a
// minimised window is shown again. A folder where nothing runs, and another
// kind of program in the same folder, get no answer from it.
TEST(WindowForward, ASecondStartBringsTheFirstWindowOfItsKindBack)
{
    QTemporaryDir running;
    QTemporaryDir idle;
    const std::filesystem::path folder = running.path().toStdString();
    WindowForward forward(folder, PhoneProgram);
    QWidget window;
    forward.Serve(&window);

    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    EXPECT_FALSE(AskAnswered(folder, DeskProgram));
    EXPECT_FALSE(AskAnswered(folder, FacesProgram));
    EXPECT_TRUE(window.isMinimized());

    EXPECT_TRUE(AskAnswered(folder, PhoneProgram));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(AskAnswered(idle.path().toStdString(), PhoneProgram));
}
