#pragma once

#include "phone/OrderQuota.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

// Today's phone orders and their info files. Every order becomes one file
// "NAME.ORDER.vellora" in the phone reprint folder holding the identity of
// the photo ordered and the copies, so two orders of one photo never share,
// overwrite or lose a file; the desk reads the name before the first ".",
// applies the order to that photo only and deletes the file once it has
// queued the reprint. When it will not or cannot print an order it leaves
// its answer beside the file (OrderAnswer), which turns the order refused or
// not printed.
//
// Printing stays bounded whatever addresses the orders come from: all
// phones together order at most so many copies of one photo, and past so
// many orders a minute an order is held ("NAME.ORDER.held", which the desk
// does not read) until the operator accepts it (renamed to ".vellora" in one
// step) or refuses it (answered as the desk answers). A failure to write an
// order is kept with its folder and cause until an order goes through
// again. Safe to call from the server's threads.
class OrderBook final : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Held,       // past the minute's rate: waits for the operator
        Taken,      // the file waits for the desk
        Queued,     // the desk took it into its reprint list
        Refused,    // the desk did not take it: its photo is gone or replaced
        NotPrinted, // queued, but the desk could not print it
    };

    struct Order
    {
        QString id;
        QString name;
        int copies = 0;
        QDateTime placed;
        State state = State::Taken;
        QString reason; // the desk's words, when refused or not printed
        std::filesystem::path photo; // the photo's file when it was ordered, as far as known
    };

    // Why an order was not taken.
    struct Failure
    {
        enum class Kind {
            Unwritable, // no folder set, the folder unusable or the write failed: `problem` says which and why
            PhotoFull,  // the photo's copies are used up but `copiesLeft`
            Busy,       // the same order's first sending is still being written
        };
        Kind kind = Kind::Unwritable;
        QString problem;
        int copiesLeft = 0;
    };
    using Placed = std::variant<Order, Failure>;

    // `folder()` gives the phone reprint folder as it is set now.
    explicit OrderBook(std::function<QString()> folder, QObject *parent = nullptr);

    // Writes the order's file for the photo `name` whose file is `photo`,
    // printed on the record day `day` (its identity is read now and names
    // that day, which may be the day before), written beside and renamed
    // into place, or held for the operator when orders come faster than the rate. The
    // same token (the page makes one per order) gives back the first order
    // instead of writing another file, so a resent order counts once.
    Placed Place(const QString &name, const std::filesystem::path &photo, const QDate &day, int copies,
                 const QString &token);
    // The operator's answer to a held order: accepted, it goes to the desk;
    // refused, its guest is told. False when it is not held (any more) or
    // its file could not be moved (the problem then says why).
    bool Accept(const QString &id);
    bool Refuse(const QString &id);

    void SetCopiesPerPhoto(int copies);
    int CopiesPerPhoto();
    void SetOrdersPerMinute(int orders);
    int OrdersPerMinute();

    // What keeps orders from being written, naming the folder and why;
    // empty while they go through.
    QString Problem();
    // Looks at the folder now: an unusable folder is the problem, and a
    // folder problem is over once the folder is usable again.
    void CheckFolder();
    // The order with that id, its state looked at now.
    std::optional<Order> Find(const QString &id);
    // Takes up the orders an earlier run left waiting in the folder, and
    // those the desk answered, so a restarted companion still lists them and
    // their guests still see what became of them. Call once, before serving.
    void Resume();
    // Every order of this run, oldest first, their states looked at now.
    std::vector<Order> Orders();

    // Tokens the page makes: 16 to 64 letters and digits.
    static bool IsToken(const QString &token);

signals:
    // An order was placed or an order's state changed.
    void Changed();

private:
    // Marks orders whose file the desk has taken as queued, and answered ones
    // as the answer says; true when any changed.
    bool LookAtFiles();
    // Sets the problem (empty: none); true when it changed.
    bool SetProblem(const QString &problem, bool ofFolder);
    // The file of the held order `id`; nothing when it is not held (any more).
    std::optional<std::filesystem::path> HeldOrderFile(const QString &id);
    // A held order's file could not be moved or answered: the folder's
    // problem, else the write's, goes to the window.
    void ReportUnwritable(const std::filesystem::path &file, int error);
    void Forget(const QString &id, const QString &token);

    std::function<QString()> m_folder;
    std::mutex m_lock;
    OrderQuota m_quota{20, 20};
    QString m_problem;
    bool m_folderProblem = false; // the problem is the folder's, not one write's
    std::vector<Order> m_orders;
    std::map<QString, QString> m_byToken; // token -> order id
    std::map<QString, std::filesystem::path> m_files; // order id -> its file
};
