// A companion's info file applied by the real program over a private CUPS
// daemon: the program dies at a named step of applying it, starts again,
// and the ordered copies reach the spooler exactly once.

#include "desk/SysValues.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"
#include "tests/app/RunningProgram.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFolder.h"

#include <QDate>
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
