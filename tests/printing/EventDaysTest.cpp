#include "platform/Clock.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "tests/support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void SetNow(const QDateTime &now)
{
    Clock::Fix([now] { return now; });
}

} // namespace

// The event's days by the program's clock: it runs past midnight, and a new
// event started by hand (an archive) leaves the days before it behind.
TEST(EventDays, TodayAndTheDayBeforeUnlessANewEventStartedSince)
{
    struct Case
    {
        const char *what;
        const char *started; // the noted start, or none
        QStringList days;
    };
    const Case cases[] = {
        {"no event started by hand", nullptr, {"20261211", "20261212"}},
        {"started today", "20261212", {"20261212"}},
        {"started yesterday", "20261211", {"20261211", "20261212"}},
        {"started long ago", "20261101", {"20261211", "20261212"}},
        {"a note from a clock set ahead", "20261213", {"20261211", "20261212"}},
        {"a spoiled note", "2026-12-12", {"20261211", "20261212"}},
    };
    const ProgramFolder folder;
    std::filesystem::create_directories("Config");
    SetNow(QDateTime(QDate(2026, 12, 12), QTime(0, 0, 10)));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove(EventStartFile());
        if (test.started) {
            ASSERT_TRUE(Utf16File::WriteText(EventStartFile(), QString::fromUtf8(test.started) + QLatin1Char('\n')));
        }
        EXPECT_EQ(EventDayStamps(), test.days);
    }

    StartNewEvent();
    EXPECT_EQ(EventDayStamps(), QStringList({"20261212"}));
    // Past the next midnight the event still holds the day it started.
    SetNow(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 5)));
    EXPECT_EQ(EventDayStamps(), QStringList({"20261212", "20261213"}));
    Clock::Reset();
}
