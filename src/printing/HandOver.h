#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <vector>

// The hand-over of a photo or of reprint copies to the spooler, kept as a
// transaction in a journal (Config/HandOver.vellora, UTF-16LE lines of
// tab-separated fields), so that whatever moment a crash strikes, the next
// start knows what reached the spooler. A hand-over is opened before the
// photo leaves its list, marked sent just before its job goes to the spooler,
// accepted (with the spooler's job id and the day, whose record files get the
// job's lines however late they are written) once the spooler took the whole
// document, recorded (with that day and the lengths of its record files
// before its lines) just before its print record is written, and done once its list
// changes are made. A job the spooler did not accept is unanswered: it may
// still have reached the printer, so it stays a doubt until a later job of
// the same name has looked it up among the spooler's kept jobs.
//
// Accepted is not yet printed: an accepted job is followed until the spooler
// reports it completed. One the spooler lost, or its backend or printer
// aborted or cancelled, is sent again once by a resend, a hand-over of its
// own that records nothing (the copies counted when first accepted); a
// failed resend stops there. One a person cancelled at the spooler is not
// sent again by itself (JobFollower tells the operator).
//
// Every call is safe from any thread; each line is appended whole or not at
// all. The README's "The hand-over to the spooler" tells the whole story.
namespace HandOver {

enum class Kind { NewPhoto, Reprint };

// Opens a hand-over of `copies` copies of the photo the spooler will know as
// `name`, whose file is `path`. Returns its number (never 0).
int64_t Open(Kind kind, int copies, const QString &name, const QString &path);
// True for a hand-over that sends a failed job again: it counts and records nothing.
bool IsResend(int64_t handOver);
// The job is about to be sent to `printer`; returns the time noted (seconds since the epoch).
int64_t Sent(int64_t handOver, const QString &printer);
// The spooler took the document as job `jobId`: the copies count as printed,
// in the records of today by the program's clock.
void Accepted(int64_t handOver, int jobId);
// The lists follow the outcome; nothing is left to do for this hand-over.
void Done(int64_t handOver);

// Writes the print record and the printers' count lines of an accepted
// hand-over (SavePrintInfo) into the files of the day it was accepted on,
// noting first how long the two files were, so
// a restart can tell whether they got their lines. 0 records without a note.
bool Record(int64_t handOver, const QString &pictureName, int copies);

// An earlier attempt of a job name that may have reached the spooler.
struct Doubt
{
    int64_t handOver = 0;
    QString printer;
    QString name;
    int64_t since = 0; // seconds since the epoch, when it was sent
    int copies = 0;
    Kind kind = Kind::NewPhoto; // set by Unanswered from the hand-over's own kind
};
// Sent, but the spooler did not say yes: maybe printed, maybe not. The
// attempt becomes a doubt, looked up before its photo is sent again: a new
// photo's by its name, a reprint's by the row that carries its hand-over, so
// an attempt's copies only ever count for the copies that made it.
void Unanswered(const Doubt &doubt);
// Takes the oldest doubt of this job name that is looked up by name (a new
// photo's or a resend's) out of the list, if there is one.
bool TakeNewPhotoDoubt(const QString &name, Doubt &doubt);
// Takes the doubt of this hand-over out of the list, if it is still open.
bool TakeDoubt(int64_t handOver, Doubt &doubt);
// The copies of this hand-over's open doubt; 0 when it has none.
int DoubtCopies(int64_t handOver);
// Puts back a doubt that could not be looked up (the spooler did not answer).
void KeepDoubt(const Doubt &doubt);
// The doubt was looked up: found as job `jobId` (0: not found, it never printed).
void Resolved(const Doubt &doubt, int jobId);
// True when the job id already counts for a hand-over of ours.
bool Claimed(int jobId);

// An accepted job followed to its end, or one whose job failed and that
// waits for its resend.
struct Followed
{
    int64_t handOver = 0;
    Kind kind = Kind::NewPhoto;
    int copies = 0;
    QString name;
    QString path;
    QString printer;
    int jobId = 0;
    int64_t resendOf = 0;    // the hand-over this one sends again (0: a first send)
    bool resendOwed = false; // its job failed: it is to be sent again
    int64_t resending = 0;   // the resend under way, not yet accepted or given up
};
// The followed jobs and the resends owed, oldest first.
std::vector<Followed> Following();
// The spooler printed the job: nothing more to follow.
void Completed(int64_t handOver);
// A person cancelled the job at the spooler: it is not followed or sent again.
void CanceledByPerson(int64_t handOver);
// The job failed or was lost. True when it is to be sent again; false when
// it was a resend already (the photo failed twice): it is given up.
bool Failed(int64_t handOver, const QString &reason);
// Opens the resend of a hand-over whose job failed.
int64_t OpenResend(const Followed &failed);
// Gives up a hand-over whose resend cannot go (its photo cannot be read).
void Stopped(int64_t handOver);

// A hand-over a crash left unfinished, as the next start finds it.
struct Unfinished
{
    int64_t handOver = 0;
    Kind kind = Kind::NewPhoto;
    int copies = 0;
    QString name;
    QString path;
    bool sent = false;
    bool accepted = false; // recorded by Recover: the lists only need the photo where it is
    bool latestOfName = true; // no later hand-over of the same name follows it
};

// Start-up, before anything is printed: reads the journal, writes the
// records of accepted hand-overs that lack them, turns sent but unanswered
// ones into doubts, and returns every unfinished hand-over, oldest first, for
// the caller to put its photo or copies back where they wait for a printer.
std::vector<Unfinished> Recover();
// Resends are not among them: they change no list, their jobs are sent again
// by the follower when they were not accepted.
// Then: marks those done and rewrites the journal with only what is still
// needed (the open doubts and the job ids they must not be matched with, the
// jobs still followed and the resends still owed).
void FinishRecovery();

// The journal's file.
std::filesystem::path JournalFile();

} // namespace HandOver
