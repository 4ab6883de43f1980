/*
 * Builds in the current folder what a killed event leaves behind, and tallies what the private
 * spooler received. PrepareEventKilledOnPhotoA makes the folders, one photo, the day's record and
 * printer-count files and state values marked Start; ReceivedByName sums copies and job counts per
 * job title.
 */
#include "tests/app/KilledEvent.h"

#include "desk/SysValues.h"
#include "platform/Utf16File.h"
#include "tests/support/PrivateCups.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

void WritePhoto(const QString &path, Qt::GlobalColor colour)
{
    QImage photo(90, 60, QImage::Format_RGB32);
    photo.fill(colour);
    // A failed save returns only from this helper, so the caller keeps running.
    ASSERT_TRUE(photo.save(path));
}

void PrepareEventKilledOnPhotoA(const QString &day)
{
    for (const char *folder : {"Config/LOG", "Pic_P", "Pic_R", "Pic_S"})
        std::filesystem::create_directories(folder);
    WritePhoto(QStringLiteral("Pic_R/") + kEarlierPhoto + QStringLiteral(".jpg"), Qt::darkGreen);
    ASSERT_TRUE(Utf16File::WriteText(("Config/" + day + ".vellora").toStdString(), kEarlierPhoto + QStringLiteral(":1;\n")));
    ASSERT_TRUE(Utf16File::WriteText(("Config/" + day + "PT.vellora").toStdString(), kEventPrinter + QStringLiteral(":1;\n")));
    for (const char *key : {"Action", "AutoPrint"})
        WriteSysValue(QStringLiteral("System"), QString::fromUtf8(key), QStringLiteral("Start"));
    WriteSysValue(QStringLiteral("System"), QStringLiteral("ChoosePrinter"), QStringLiteral("True"));
}

Received ReceivedByName(const PrivateCups &cups)
{
    Received received;
    for (const PrivateCups::ReceivedJob &job : cups.ReceivedJobs()) {
        // A missing title starts at zero: two jobs titled 1234 with 2 and 1 copies give copies 3
        // and jobs 2.
        received.copies[job.title] += job.copies;
        received.jobs[job.title] += 1;
    }
    return received;
}
