/*
 * Keeps a process-wide list of canceled jobs under one mutex. Add records a job, Of and Note read
 * those of one printer, Take removes one match and Clear empties the list.
 */
#include "printing/CanceledJobs.h"

#include <QStringList>

#include <algorithm>
#include <mutex>

namespace CanceledJobs {

namespace {

std::mutex g_mutex;
std::vector<Job> g_jobs;

bool Same(const Job &a, const Job &b)
{
    return a.printer == b.printer && a.photo == b.photo && a.copies == b.copies;
}

} // namespace

void Add(const Job &job)
{
    const std::lock_guard lock(g_mutex);
    g_jobs.push_back(job);
}

std::vector<Job> Of(const QString &printer)
{
    const std::lock_guard lock(g_mutex);
    std::vector<Job> jobs;
    std::copy_if(g_jobs.begin(), g_jobs.end(), std::back_inserter(jobs),
                 [&](const Job &job) { return job.printer == printer; });
    return jobs;
}

bool Take(const Job &job)
{
    const std::lock_guard lock(g_mutex);
    // Only the first job equal in printer, photo and copies is removed, so a job added twice needs
    // two Takes.
    const auto found = std::find_if(g_jobs.begin(), g_jobs.end(), [&](const Job &each) { return Same(each, job); });
    if (found == g_jobs.end())
        return false;
    g_jobs.erase(found);
    return true;
}

QString Note(const QString &printer)
{
    QStringList photos;
    // Of takes the lock itself, so Note holds none. A job for photo a.jpg with 2 copies appears as
    // a.jpg×2.
    for (const Job &job : Of(printer))
        photos << QStringLiteral("%1×%2").arg(job.photo).arg(job.copies);
    return photos.isEmpty() ? QString() : QStringLiteral(" 已取消:") + photos.join(QLatin1Char(' '));
}

void Clear()
{
    const std::lock_guard lock(g_mutex);
    g_jobs.clear();
}

} // namespace CanceledJobs
