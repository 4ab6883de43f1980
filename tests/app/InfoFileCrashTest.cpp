// A companion's info file applied by the real program over a private CUPS
// daemon: the program dies at a named step of applying it, starts again,
// and the ordered copies reach the spooler exactly once.

#include "desk/SysValues.h"
#include "intake/ReprintFeed.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintRecords.h"
#include "phone/OrderBook.h"
#include "platform/CompanionListener.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "settings/SystemSettings.h"
#include "tests/app/RunningProgram.h"
#include "tests/support/HandOverJournal.h"
#include "tests/support/OwnTempFolder.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RunLogText.h"
#include "tests/support/XDesk.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const QString kPrinter = QStringLiteral("Photo-A");
// Printed once earlier today; the file orders two more copies.
const QString kPhoto = QStringLiteral("1234");
constexpr int kCopiesOrdered = 2;

QString Today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// An event killed while it printed on Photo-A with automatic printing and
// automatic reprint on (both restarted by the next start's recovery), the
// face counter's folder "auto" taken whole (no minimum, maximum or reduction).
void PrepareEvent()
{
    for (const char *folder : {"Config/LOG", "Pic_P", "Pic_R", "Pic_S", "CombinationAddPrint", "auto"})
        fs::create_directories(folder);
    QImage photo(90, 60, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(QStringLiteral("Pic_R/") + kPhoto + QStringLiteral(".jpg")));
    ASSERT_TRUE(Utf16File::WriteText(("Config/" + Today() + ".vellora").toStdString(), kPhoto + QStringLiteral(":1;\n")));
    ASSERT_TRUE(Utf16File::WriteText(("Config/" + Today() + "PT.vellora").toStdString(), kPrinter + QStringLiteral(":1;\n")));
    ASSERT_TRUE(Utf16File::WriteText("Config/AutoAddPrintInfo.vellora", QStringLiteral("auto\n0\n0\n-1")));
    for (const char *key : {"Action", "AutoPrint", "AutoAddPrint"})
        WriteSysValue(QStringLiteral("System"), QString::fromUtf8(key), QStringLiteral("Start"));
    WriteSysValue(QStringLiteral("System"), QStringLiteral("ChoosePrinter"), QStringLiteral("True"));
}

// The file as the companion writes it: the photo's identity, then the copies.
void WriteInfoFile(const fs::path &file)
{
    const std::optional<PhotoIdentity> photo =
        IdentifyPhoto(("Pic_R/" + kPhoto + ".jpg").toStdString(), QDate::currentDate());
    ASSERT_TRUE(photo);
    ASSERT_TRUE(Utf16File::WriteText(file, InfoFileTextOf(photo, kCopiesOrdered)));
}

int CopiesReceived(const PrivateCups &cups)
{
    int copies = 0;
    for (const PrivateCups::ReceivedJob &job : cups.ReceivedJobs()) {
        if (job.title == kPhoto)
            copies += job.copies;
    }
    return copies;
}

// The info file's folder and a crash point.
using Case = std::tuple<const char *, const char *>;

class InfoFileCrash : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(InfoFileCrash, TheOrderedCopiesArePrintedExactlyOnce)
{
    const auto [infoFolder, point] = GetParam();
    const ProgramFolder folder;
    PrivateCups cups;
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddQueue(kPrinter));
    PrepareEvent();
    const fs::path file = fs::path(infoFolder) / (kPhoto + QStringLiteral(".vellora")).toStdString();
    WriteInfoFile(file);

    {
        RunningProgram first(OnPrivateCups(cups.Server()) << QStringLiteral("VELLORA_CRASH_AT=") + QString::fromUtf8(point));
        ASSERT_TRUE(first.Ended(90000)) << "never reached " << point;
        ASSERT_TRUE(first.Crashed());
    }
    // The row was saved in either case; the file is gone only after the second step.
    EXPECT_EQ(fs::exists(file), std::string(point) == "after-info-row-saved");

    RunningProgram second(OnPrivateCups(cups.Server()));
    ASSERT_TRUE(WaitFor([&] { return CopiesReceived(cups) >= kCopiesOrdered; }, 120000)) << CopiesReceived(cups);
    // Long enough for a second application of the file to print.
    QTest::qWait(5000);
    EXPECT_EQ(CopiesReceived(cups), kCopiesOrdered);
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Points, InfoFileCrash,
                         testing::Combine(testing::Values("auto", "CombinationAddPrint"),
                                          testing::Values("after-info-row-saved", "after-info-file-removed")),
                         [](const testing::TestParamInfo<Case> &info) {
                             std::string name = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

namespace {

const QString PhoneFeedStarted = QStringLiteral("开始手机补打会话线程");

// The desk on a real X desktop, its widgets mapped, so the test can click
// as the operator does.
QStringList OnDesk(const XDesk &desk, const WidgetMapFile &map)
{
    return {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + desk.Display(),
            QStringLiteral("VELLORA_WIDGET_MAP=") + map.Path()};
}

// The operator ticks "手机端补打" once it stands still on the screen; true
// once the desk's phone feed has started (its run-log entry counted anew).
bool TickPhoneReprint(const XDesk &desk, const WidgetMapFile &map)
{
    const int started = RunLogCount(PhoneFeedStarted);
    std::optional<WidgetMapFile::Entry> box;
    const bool settled = WaitFor([&] {
        const auto before = map.WidgetWithText(QStringLiteral("QCheckBox"), QStringLiteral("手机端补打"));
        QTest::qWait(500);
        box = map.WidgetWithText(QStringLiteral("QCheckBox"), QStringLiteral("手机端补打"));
        return before && box && before->rect == box->rect;
    }, 60000);
    if (!settled)
        return false;
    desk.Click(box->Centre());
    return WaitFor([&] { return RunLogCount(PhoneFeedStarted) > started; }, 20000);
}

// Nothing left to print: the day's reprint list holds no row, no job is in
// flight between the list and the spooler, and the spooler holds none.
bool AllPrinted(const PrivateCups &cups)
{
    if (!OpenHandOvers().isEmpty())
        return false;
    for (const QString &line : Utf16File::ReadLines(ReprintListFile(Today())).value_or(QStringList()))
        if (ParseReprintLine(line))
            return false;
    const std::optional<QString> queued = cups.Run(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    return queued && queued->trimmed().isEmpty();
}

class PhoneOrderCrash : public testing::TestWithParam<const char *>
{
};

} // namespace

// A guest's phone order (written as the companion writes it) applied by the
// real desk, killed at a named step. Phone reprint is not restarted by the
// next start's recovery, so the operator ticks it again, as after any
// start: the order found again adds nothing, and its copies reach the
// spooler exactly once.
TEST_P(PhoneOrderCrash, TheOrderedCopiesArePrintedExactlyOnce)
{
    const char *point = GetParam();
    XDesk desk;
    if (!desk.Start())
        GTEST_SKIP() << "no X desktop for real input events: " << desk.Failure().toStdString();
    const ProgramFolder folder;
    PrivateCups cups;
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddQueue(kPrinter));
    const OwnTempFolder temporary(folder.Path());
    PrepareEvent();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("phone")));
    SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
    OrderBook orders([] { return QStringLiteral("phone"); });
    const OrderBook::Placed placed = orders.Place(kPhoto, ("Pic_R/" + kPhoto + ".jpg").toStdString(),
                                                  QDate::currentDate(), kCopiesOrdered, QStringLiteral("a1b2c3d4e5f6a7b8c9d0"));
    const OrderBook::Order *order = std::get_if<OrderBook::Order>(&placed);
    ASSERT_TRUE(order);
    const fs::path file = fs::path("phone") / (kPhoto + QLatin1Char('.') + order->id + QStringLiteral(".vellora")).toStdString();
    ASSERT_TRUE(fs::exists(file));
    // The companion's end of the desk's message, so no box asks for it.
    CompanionListener companion;
    ASSERT_TRUE(companion.Listen(PhoneReprint().companionTitle));
    const WidgetMapFile map(QDir::current().filePath(QStringLiteral("widgets.map")));
    const QStringList environment = OnPrivateCups(cups.Server()) + OnDesk(desk, map);

    {
        RunningProgram first(environment + QStringList{QStringLiteral("VELLORA_CRASH_AT=") + QString::fromUtf8(point)});
        ASSERT_TRUE(TickPhoneReprint(desk, map));
        ASSERT_TRUE(first.Ended(90000)) << "never reached " << point;
        ASSERT_TRUE(first.Crashed());
    }
    EXPECT_EQ(fs::exists(file), std::string(point) == "after-info-row-saved");
    ASSERT_TRUE(QFile::remove(map.Path()));

    RunningProgram second(environment);
    ASSERT_TRUE(TickPhoneReprint(desk, map));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(file) && CopiesReceived(cups) >= kCopiesOrdered && AllPrinted(cups); },
                        120000))
        << CopiesReceived(cups);
    // Once the order's file is gone, any row it made was saved before: with
    // the list empty, no hand-over open and the spooler idle, every copy it
    // led to is in.
    EXPECT_EQ(CopiesReceived(cups), kCopiesOrdered);
}

INSTANTIATE_TEST_SUITE_P(Points, PhoneOrderCrash, testing::Values("after-info-row-saved", "after-info-file-removed"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
