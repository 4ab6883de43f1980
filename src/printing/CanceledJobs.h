#pragma once

#include <QString>

#include <vector>

// Jobs a person cancelled at the spooler, as the printer list shows them
// until the operator reprints them with one click. Kept for the run only.
// Safe from any thread.
namespace CanceledJobs {

struct Job
{
    QString printer;
    QString photo; // as the printed list names it
    int copies = 0;
};

void Add(const Job &job);
// The printer's cancelled jobs, oldest first.
std::vector<Job> Of(const QString &printer);
// Takes the job out of the list: false when it is no longer there.
bool Take(const Job &job);
// What the printer list adds to the printer's state: empty when nothing was cancelled.
QString Note(const QString &printer);
// Forgets every job (tests).
void Clear();

} // namespace CanceledJobs
