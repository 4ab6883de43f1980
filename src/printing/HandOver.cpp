#include "printing/HandOver.h"

#include "desk/Locks.h"
#include "compose/PictureNumber.h"
#include "platform/DecimalText.h"
#include "platform/FileIo.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "printing/SavePrintInfo.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace HandOver {

namespace {

const QChar kTab(u'\t');

// The journal's state in this process: the next number, the open doubts and
// the spooler's job ids that already count for one of our hand-overs.
struct Journal
{
    std::mutex lock;
    int64_t next = 1;
    std::vector<Doubt> doubts;
    std::set<int> claimed;
    std::vector<int64_t> recovered; // unfinished at start-up, done once the caller put them back
    std::map<int64_t, Followed> opened;   // this run's hand-overs not done yet, as opened
    std::map<int64_t, Followed> followed; // accepted jobs not ended yet, and resends owed
    std::map<int64_t, QString> acceptedOn; // this run's accepted hand-overs not recorded yet, by day
};

Journal &State()
{
    static Journal journal;
    return journal;
}

// How a doubt is looked up: a reprint's by the row that carries it; a new
// photo's, and a resend's, by the photo's name, which only the next send of
// that photo asks for (a reprint row never looks up by name).
Kind DoubtKind(Kind kind, int64_t resendOf)
{
    return resendOf > 0 ? Kind::NewPhoto : kind;
}

QString KindText(Kind kind)
{
    return kind == Kind::NewPhoto ? QStringLiteral("photo") : QStringLiteral("reprint");
}

void Append(const QStringList &fields)
{
    // One write per line: all of it or nothing reaches the file.
    Utf16File::AppendLine(JournalFile(), fields.join(kTab));
}

QString Number(int64_t value)
{
    return QString::number(value);
}


int64_t SizeOf(const std::filesystem::path &file)
{
    const auto stamp = FileIo::StampOf(file);
    return stamp ? stamp->size : 0;
}

// Everything the journal says about one hand-over.
struct Story
{
    Unfinished entry;
    QString printer;
    int64_t sentAt = 0;
    int jobId = 0;
    QString acceptedOn; // the day the spooler took the job; empty in journals that did not note it
    bool unanswered = false;
    bool recorded = false;
    QString stamp;
    int64_t recordSize = -1;
    int64_t countSize = -1;
    bool done = false;
    bool cleared = false;
    int64_t resendOf = 0;
    bool ended = false; // completed, cancelled by a person or given up
    bool failed = false;
};

// The last count of `printer` in the day's printer count file.
int LastPrinterCount(const QString &stamp, const QString &printer)
{
    int count = 0;
    for (const QString &line : Utf16File::ReadLines(PrinterCountFile(stamp)).value_or(QStringList())) {
        const CountRecord record = ParseCountLine(line);
        if (record.name == printer)
            count = record.count;
    }
    return count;
}

// A job's record lines go into the files of the day the spooler accepted it,
// even when a restart after midnight writes them. A day not noted (a journal
// written before days were noted) is taken for today.
QString RecordDay(const QString &acceptedOn)
{
    return acceptedOn.isEmpty() ? TodayStamp() : acceptedOn;
}

// The record lines of an accepted hand-over that a crash kept from its files.
void CompleteRecord(const Story &story)
{
    const std::lock_guard records(print_record_cs);
    const QString stamp = story.recorded ? story.stamp : RecordDay(story.acceptedOn);
    const auto recordFile = PrintRecordFile(stamp);
    const auto countFile = PrinterCountFile(stamp);
    if (!story.recorded || SizeOf(recordFile) <= story.recordSize)
        Utf16File::AppendLine(recordFile, CountLine(PictureNumberKey(story.entry.name), story.entry.copies));
    if (!story.printer.isEmpty() && (!story.recorded || SizeOf(countFile) <= story.countSize))
        Utf16File::AppendLine(countFile,
                              CountLine(story.printer, LastPrinterCount(stamp, story.printer) + story.entry.copies));
}

std::map<int64_t, Story> ReadJournal(Journal &journal)
{
    std::map<int64_t, Story> stories;
    const QStringList lines = Utf16File::ReadLines(JournalFile()).value_or(QStringList());
    for (const QString &line : lines) {
        const QStringList fields = line.split(kTab);
        if (fields.size() < 2)
            continue;
        const QString &what = fields[0];
        if (what == u"claimed") {
            journal.claimed.insert(DecimalValue(fields[1]));
            continue;
        }
        const int64_t number = fields[1].toLongLong();
        if (number <= 0)
            continue;
        journal.next = std::max(journal.next, number + 1);
        Story &story = stories[number];
        story.entry.handOver = number;
        if (what == u"open" && fields.size() >= 6) {
            story.entry.kind = fields[2] == u"photo" ? Kind::NewPhoto : Kind::Reprint;
            story.entry.copies = DecimalValue(fields[3]);
            story.entry.name = fields[4];
            story.entry.path = fields[5];
            story.resendOf = fields.value(6).toLongLong();
        } else if (what == u"sent" && fields.size() >= 4) {
            story.entry.sent = true;
            story.printer = fields[2];
            story.sentAt = fields[3].toLongLong();
        } else if (what == u"accepted" && fields.size() >= 3) {
            story.entry.accepted = true;
            story.jobId = DecimalValue(fields[2]);
            if (QDate::fromString(fields.value(3), QStringLiteral("yyyyMMdd")).isValid())
                story.acceptedOn = fields[3];
            journal.claimed.insert(story.jobId);
        } else if (what == u"recorded" && fields.size() >= 5) {
            story.recorded = true;
            story.stamp = fields[2];
            story.recordSize = fields[3].toLongLong();
            story.countSize = fields[4].toLongLong();
        } else if (what == u"unanswered") {
            story.unanswered = true;
        } else if (what == u"done") {
            story.done = true;
        } else if (what == u"cleared") {
            story.cleared = true;
        } else if (what == u"completed" || what == u"canceled" || what == u"stopped") {
            story.ended = true;
        } else if (what == u"failed") {
            story.failed = true;
        }
    }
    // A half-written journal (a line without its open) has nothing to put back.
    for (auto it = stories.begin(); it != stories.end();)
        it = it->second.entry.name.isEmpty() ? stories.erase(it) : std::next(it);
    return stories;
}

// The jobs the journal still follows, and the resends it still owes: an
// accepted job not ended or failed, and a failed first send whose resend was
// never accepted.
void FollowAgain(Journal &journal, const std::map<int64_t, Story> &stories)
{
    std::set<int64_t> resent;
    for (const auto &[number, story] : stories) {
        if (story.resendOf > 0 && story.entry.accepted)
            resent.insert(story.resendOf);
    }
    journal.followed.clear();
    for (const auto &[number, story] : stories) {
        if (story.ended || !story.entry.accepted)
            continue;
        const bool following = !story.failed;
        const bool owed = story.failed && story.resendOf == 0 && resent.count(number) == 0;
        if (!following && !owed)
            continue;
        Followed &followed = journal.followed[number];
        followed.handOver = number;
        followed.kind = story.entry.kind;
        followed.copies = story.entry.copies;
        followed.name = story.entry.name;
        followed.path = story.entry.path;
        followed.printer = story.printer;
        followed.jobId = following ? story.jobId : 0;
        followed.resendOf = story.resendOf;
        followed.resendOwed = owed;
    }
}

} // namespace

std::filesystem::path JournalFile()
{
    return std::filesystem::path("Config") / "HandOver.vellora";
}

namespace {

int64_t OpenWith(const Followed &what)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    const int64_t number = journal.next++;
    QStringList fields{QStringLiteral("open"), Number(number), KindText(what.kind), Number(what.copies), what.name, what.path};
    if (what.resendOf > 0)
        fields.append(Number(what.resendOf));
    Append(fields);
    Followed &opened = journal.opened[number];
    opened = what;
    opened.handOver = number;
    return number;
}

} // namespace

int64_t Open(Kind kind, int copies, const QString &name, const QString &path)
{
    Followed what;
    what.kind = kind;
    what.copies = copies;
    what.name = name;
    what.path = path;
    return OpenWith(what);
}

bool IsResend(int64_t handOver)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    const auto found = journal.opened.find(handOver);
    return found != journal.opened.end() && found->second.resendOf > 0;
}

int64_t Sent(int64_t handOver, const QString &printer)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    if (handOver > 0) {
        Journal &journal = State();
        const std::lock_guard lock(journal.lock);
        if (const auto found = journal.opened.find(handOver); found != journal.opened.end())
            found->second.printer = printer;
        Append({QStringLiteral("sent"), Number(handOver), printer, Number(now)});
    }
    return now;
}

void Accepted(int64_t handOver, int jobId)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    journal.claimed.insert(jobId);
    if (handOver <= 0)
        return;
    // The day is noted with the acceptance: the record belongs to it, however late it is written.
    const QString day = TodayStamp();
    journal.acceptedOn[handOver] = day;
    Append({QStringLiteral("accepted"), Number(handOver), Number(jobId), day});
    // From now on the job is followed; an accepted resend takes over from the job it sends again.
    if (const auto found = journal.opened.find(handOver); found != journal.opened.end()) {
        Followed followed = found->second;
        followed.jobId = jobId;
        journal.followed[handOver] = followed;
        journal.followed.erase(followed.resendOf);
    }
}

void Unanswered(const Doubt &doubt)
{
    Doubt kept = doubt;
    {
        Journal &journal = State();
        const std::lock_guard lock(journal.lock);
        if (const auto opened = journal.opened.find(doubt.handOver); opened != journal.opened.end())
            kept.kind = DoubtKind(opened->second.kind, opened->second.resendOf);
    }
    KeepDoubt(kept);
    if (doubt.handOver > 0)
        Append({QStringLiteral("unanswered"), Number(doubt.handOver)});
}

void Done(int64_t handOver)
{
    if (handOver <= 0)
        return;
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    Append({QStringLiteral("done"), Number(handOver)});
    journal.acceptedOn.erase(handOver); // a resend's, which records nothing
    const auto found = journal.opened.find(handOver);
    if (found == journal.opened.end())
        return;
    // A resend that was not accepted leaves its resend owed, for the next try.
    if (const auto failed = journal.followed.find(found->second.resendOf);
        failed != journal.followed.end() && failed->second.resending == handOver)
        failed->second.resending = 0;
    journal.opened.erase(found);
}

std::vector<Followed> Following()
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    std::vector<Followed> following;
    for (const auto &[number, followed] : journal.followed)
        following.push_back(followed);
    return following;
}

namespace {

// Ends following a hand-over with the journal line `what`.
void EndFollowing(int64_t handOver, const QString &what)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    journal.followed.erase(handOver);
    Append({what, Number(handOver)});
}

} // namespace

void Completed(int64_t handOver)
{
    EndFollowing(handOver, QStringLiteral("completed"));
}

void CanceledByPerson(int64_t handOver)
{
    EndFollowing(handOver, QStringLiteral("canceled"));
}

void Stopped(int64_t handOver)
{
    EndFollowing(handOver, QStringLiteral("stopped"));
}

bool Failed(int64_t handOver, const QString &reason)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    Append({QStringLiteral("failed"), Number(handOver), reason});
    const auto found = journal.followed.find(handOver);
    if (found == journal.followed.end())
        return false;
    if (found->second.resendOf > 0) {
        journal.followed.erase(found);
        return false;
    }
    found->second.resendOwed = true;
    found->second.jobId = 0;
    return true;
}

int64_t OpenResend(const Followed &failed)
{
    Followed resend = failed;
    resend.resendOf = failed.handOver;
    resend.resendOwed = false;
    resend.resending = 0;
    resend.jobId = 0;
    const int64_t number = OpenWith(resend);
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    if (const auto found = journal.followed.find(failed.handOver); found != journal.followed.end())
        found->second.resending = number;
    return number;
}

namespace {

// The day this run's hand-over was accepted on, taken out of the journal's
// state; empty when it was not accepted in this run.
QString TakeAcceptedDay(int64_t handOver)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    const auto found = journal.acceptedOn.find(handOver);
    if (found == journal.acceptedOn.end())
        return {};
    QString day = found->second;
    journal.acceptedOn.erase(found);
    return day;
}

} // namespace

bool Record(int64_t handOver, const QString &pictureName, int copies)
{
    if (handOver <= 0)
        return SavePrintInfo(pictureName, copies);
    // Taken before the records' lock: recovery holds the journal's lock while it records.
    const QString stamp = RecordDay(TakeAcceptedDay(handOver));
    const std::lock_guard records(print_record_cs);
    Append({QStringLiteral("recorded"), Number(handOver), stamp, Number(SizeOf(PrintRecordFile(stamp))),
            Number(SizeOf(PrinterCountFile(stamp)))});
    return SavePrintInfo(pictureName, copies, stamp);
}

namespace {

template <typename Matches> bool TakeFirstDoubt(const Matches &matches, Doubt &doubt)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    const auto found = std::find_if(journal.doubts.begin(), journal.doubts.end(), matches);
    if (found == journal.doubts.end())
        return false;
    doubt = *found;
    journal.doubts.erase(found);
    return true;
}

} // namespace

bool TakeNewPhotoDoubt(const QString &name, Doubt &doubt)
{
    return TakeFirstDoubt([&](const Doubt &each) { return each.kind == Kind::NewPhoto && each.name == name; },
                          doubt);
}

bool TakeDoubt(int64_t handOver, Doubt &doubt)
{
    return handOver > 0 && TakeFirstDoubt([&](const Doubt &each) { return each.handOver == handOver; }, doubt);
}

int DoubtCopies(int64_t handOver)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    const auto found = std::find_if(journal.doubts.begin(), journal.doubts.end(),
                                    [&](const Doubt &each) { return each.handOver == handOver; });
    return found == journal.doubts.end() ? 0 : found->copies;
}

void KeepDoubt(const Doubt &doubt)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    journal.doubts.insert(journal.doubts.begin(), doubt);
}

void Resolved(const Doubt &doubt, int jobId)
{
    if (jobId > 0) {
        Journal &journal = State();
        const std::lock_guard lock(journal.lock);
        journal.claimed.insert(jobId);
    }
    Append({QStringLiteral("cleared"), Number(doubt.handOver)});
}

bool Claimed(int jobId)
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    return journal.claimed.count(jobId) > 0;
}

std::vector<Unfinished> Recover()
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    journal.doubts.clear();
    journal.recovered.clear();
    const std::map<int64_t, Story> stories = ReadJournal(journal);

    QHash<QString, int64_t> latest;
    for (const auto &[number, story] : stories) {
        if (story.resendOf == 0)
            latest[story.entry.name] = number;
    }
    FollowAgain(journal, stories);

    std::vector<Unfinished> unfinished;
    for (const auto &[number, story] : stories) {
        // A doubt from an earlier run that no later job looked up yet.
        if (story.unanswered && story.done && !story.cleared)
            journal.doubts.push_back({number, story.printer, story.entry.name, story.sentAt, story.entry.copies,
                                      DoubtKind(story.entry.kind, story.resendOf)});
        if (story.done)
            continue;
        // A resend's copies counted with its first send: it records nothing and changes no list.
        if (story.entry.accepted && story.resendOf == 0)
            CompleteRecord(story);
        else if (!story.entry.accepted && story.entry.sent && !story.cleared)
            journal.doubts.push_back({number, story.printer, story.entry.name, story.sentAt, story.entry.copies,
                                      DoubtKind(story.entry.kind, story.resendOf)});
        journal.recovered.push_back(number);
        if (story.resendOf > 0)
            continue;
        Unfinished entry = story.entry;
        entry.latestOfName = latest.value(entry.name) == number;
        unfinished.push_back(entry);
    }
    return unfinished;
}

void FinishRecovery()
{
    Journal &journal = State();
    const std::lock_guard lock(journal.lock);
    // What a later start still needs: each open doubt as a finished hand-over
    // that was unanswered, and the job ids already counted for its name.
    QString text;
    const auto line = [&text](const QStringList &fields) { text += fields.join(kTab) + QLatin1Char('\n'); };
    for (const Doubt &doubt : journal.doubts) {
        const QString number = Number(doubt.handOver);
        line({QStringLiteral("open"), number, KindText(doubt.kind), Number(doubt.copies), doubt.name, QString()});
        line({QStringLiteral("sent"), number, doubt.printer, Number(doubt.since)});
        line({QStringLiteral("unanswered"), number});
        line({QStringLiteral("done"), number});
    }
    if (!journal.doubts.empty()) {
        for (const int jobId : journal.claimed)
            line({QStringLiteral("claimed"), Number(jobId)});
    }
    // Each job still followed and each resend still owed, as a finished hand-over that was accepted.
    for (const auto &[number, followed] : journal.followed) {
        const QString handOver = Number(number);
        QStringList open{QStringLiteral("open"), handOver, KindText(followed.kind), Number(followed.copies),
                         followed.name, followed.path};
        if (followed.resendOf > 0)
            open.append(Number(followed.resendOf));
        line(open);
        line({QStringLiteral("sent"), handOver, followed.printer, QStringLiteral("0")});
        line({QStringLiteral("accepted"), handOver, Number(followed.jobId)});
        if (followed.resendOwed)
            line({QStringLiteral("failed"), handOver, QString()});
        line({QStringLiteral("done"), handOver});
    }
    // Numbers keep growing across starts, so an old doubt is never mistaken for a new hand-over.
    line({QStringLiteral("done"), Number(journal.next - 1 > 0 ? journal.next - 1 : 0)});
    Utf16File::WriteText(JournalFile(), text);
    journal.recovered.clear();
}

} // namespace HandOver
