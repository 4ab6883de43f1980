/*
 * Keeps the phone orders in memory under one mutex and mirrors each order as a file in the order
 * folder. Place checks the folder, dedupes by token, takes copies from the quota and picks Held or
 * Taken under the lock. It then writes the file outside the lock and undoes that bookkeeping if
 * the write fails. Accept renames a held file into place, and Refuse writes an answer and then
 * removes the held file. Find and Orders first call LookAtFiles to move waiting orders on from
 * what the desk left in the folder, and Resume rebuilds the list from an earlier run's files.
 * Changed is emitted only after the lock is released.
 */
#include "phone/OrderBook.h"

#include "phone/OrderFolders.h"
#include "platform/Clock.h"
#include "platform/OrderAnswer.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"

#include <QDir>

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// NewOrderId masks 48 random bits, which is exactly twelve hex digits.
constexpr int OrderIdLength = 12;

// Accepts only lowercase hex of exactly twelve characters. Resume uses it to skip files it did not
// name: "IMG_01.0a1b2c3d4e5f.vellora" passes, but an uppercase or eleven-digit id does not.
bool IsOrderId(const QString &text)
{
    if (text.size() != OrderIdLength)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// Where an order waits for the operator: beside its file, under a name the desk does not read.
std::filesystem::path HeldFile(std::filesystem::path orderFile)
{
    // The parameter is a copy, so the caller's path is untouched: "p.0a1b2c3d4e5f.vellora" gives
    // "p.0a1b2c3d4e5f.held".
    return orderFile.replace_extension(".held");
}

QString NewOrderId()
{
    const quint64 random = QRandomGenerator::system()->generate64();
    // Zero-padded lowercase hex, so ids have a fixed length: a value of 0x1f gives "00000000001f",
    // which IsOrderId accepts.
    return QStringLiteral("%1").arg(random & 0xffffffffffffULL, OrderIdLength, 16, QLatin1Char('0'));
}

} // namespace

// The folder function is called again by each Place, CheckFolder and Resume, so a changed setting
// takes effect without a new book.
OrderBook::OrderBook(std::function<QString()> folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

OrderBook::Placed OrderBook::Place(const QString &name, const std::filesystem::path &photo, const QDate &day,
                                   int copies, const QString &token)
{
    // Read once, so the check and the write below use the same folder.
    const QString folder = m_folder();
    if (const QString problem = OrderFolderProblem(folder); !problem.isEmpty()) {
        // A folder problem is reported before any token or copies are spent. Changed is emitted
        // only when the problem text differs.
        if (SetProblem(problem, true))
            emit Changed();
        return Failure{Failure::Kind::Unwritable, problem, 0};
    }
    Order order{NewOrderId(), name, copies, QDateTime::currentDateTime(), State::Taken, QString(), photo};
    {
        const std::lock_guard lock(m_lock);
        // A known token gives back the stored order. While the first sending is still being
        // written, its order is not yet in m_orders, so the answer is Busy.
        if (const auto known = m_byToken.find(token); known != m_byToken.end()) {
            for (const Order &placed : m_orders)
                if (placed.id == known->second)
                    return placed;
            return Failure{Failure::Kind::Busy, QString(), 0};
        }
        // Copies are counted before the file is written, so phones ordering
        // at the same moment never pass the photo's bound together.
        if (const int left = m_quota.CopiesLeft(name); copies > left)
            return Failure{Failure::Kind::PhotoFull, QString(), left};
        m_quota.Take(name, copies);
        // An order over the rate is still taken, copies included, but it is written under the held
        // name.
        if (!m_quota.WithinRate())
            order.state = State::Held;
        // Recorded before the write, so a resend arriving during the write gets Busy rather than
        // writing a second file.
        m_byToken.emplace(token, order.id);
    }
    // Written outside the lock: a slow disk holds up this order only, not
    // the other phones' orders or the window.
    const std::filesystem::path file = std::filesystem::path(folder.toStdString())
        / (name + QLatin1Char('.') + order.id + QStringLiteral(".vellora")).toStdString();
    // The desk takes the number on the file's last line and checks the photo
    // it prints against the identity above it. A photo that cannot be read
    // now is ordered by its name alone, as earlier companions did.
    const std::optional<PhotoIdentity> identity = IdentifyPhoto(photo, day);
    const std::filesystem::path written = order.state == State::Held ? HeldFile(file) : file;
    // If either name already exists the write counts as failed, so an earlier order's file is
    // never overwritten. errno is read straight after, before other calls can change it.
    const bool ok = !std::filesystem::exists(file) && !std::filesystem::exists(HeldFile(file))
        && Utf16File::WriteText(written, InfoFileTextOf(identity, copies));
    const int error = errno;
    if (!ok) {
        // The folder's own problem wins over the write's errno. Marking it as the folder's lets
        // CheckFolder clear it once the folder is usable again.
        QString problem = OrderFolderProblem(folder);
        const bool ofFolder = !problem.isEmpty();
        if (!ofFolder)
            problem = OrderWriteProblem(folder, error);
        // The token, file entry and copies are all undone, so resending with the same token tries
        // afresh.
        Forget(order.id, token);
        {
            const std::lock_guard lock(m_lock);
            m_quota.GiveBack(name, copies);
        }
        SetProblem(problem, ofFolder);
        emit Changed();
        return Failure{Failure::Kind::Unwritable, problem, 0};
    }
    {
        const std::lock_guard lock(m_lock);
        // Only from here is the order visible to Find, Orders and the token lookup. m_files keeps
        // the ".vellora" path even for held orders, and HeldFile derives the held name from it.
        m_orders.push_back(order);
        m_files.emplace(order.id, file);
    }
    // A successful write ends any earlier problem, whether of the folder or of one write.
    SetProblem(QString(), false);
    emit Changed();
    return order;
}

std::optional<std::filesystem::path> OrderBook::HeldOrderFile(const QString &id)
{
    const std::lock_guard lock(m_lock);
    const auto order = std::find_if(m_orders.begin(), m_orders.end(), [&id](const Order &o) { return o.id == id; });
    if (order == m_orders.end() || order->state != State::Held)
        return std::nullopt;
    // at() finds the entry because Place and Resume add an order and its file together.
    return m_files.at(id);
}

void OrderBook::ReportUnwritable(const std::filesystem::path &file, int error)
{
    const QString folder = QString::fromStdString(file.parent_path().string());
    const QString problem = OrderFolderProblem(folder);
    // As in Place, a folder problem wins over the errno-based one.
    SetProblem(problem.isEmpty() ? OrderWriteProblem(folder, error) : problem, !problem.isEmpty());
    emit Changed();
}

bool OrderBook::Accept(const QString &id)
{
    const std::optional<std::filesystem::path> held = HeldOrderFile(id);
    if (!held)
        return false;
    const std::filesystem::path &file = *held;
    // One rename: the desk sees the whole order or none of it.
    std::error_code error;
    // If the rename fails, the order stays Held and the problem names the cause.
    std::filesystem::rename(HeldFile(file), file, error);
    if (error) {
        ReportUnwritable(file, error.value());
        return false;
    }
    {
        const std::lock_guard lock(m_lock);
        for (Order &order : m_orders)
            if (order.id == id)
                order.state = State::Taken;
    }
    emit Changed();
    return true;
}

bool OrderBook::Refuse(const QString &id)
{
    const OrderAnswer answer{OrderAnswer::Kind::Refused, QStringLiteral("前台没有接受这份订单，请到前台询问")};
    const std::optional<std::filesystem::path> held = HeldOrderFile(id);
    if (!held)
        return false;
    const std::filesystem::path &file = *held;
    // The answer first: a companion stopped between the two still finds the
    // order refused, never lost.
    if (!WriteOrderAnswer(file, answer)) {
        ReportUnwritable(file, errno);
        return false;
    }
    std::error_code error;
    // A failed removal is ignored: the answer already stands, and Resume removes a held file it
    // finds answered.
    std::filesystem::remove(HeldFile(file), error);
    {
        const std::lock_guard lock(m_lock);
        for (Order &order : m_orders) {
            if (order.id == id) {
                order.state = State::Refused;
                order.reason = answer.reason;
                // The copies go back so other orders of the same photo can use them.
                m_quota.GiveBack(order.name, order.copies);
            }
        }
    }
    emit Changed();
    return true;
}

void OrderBook::SetCopiesPerPhoto(int copies)
{
    const std::lock_guard lock(m_lock);
    m_quota.SetCopiesPerPhoto(copies);
}

int OrderBook::CopiesPerPhoto()
{
    const std::lock_guard lock(m_lock);
    return m_quota.CopiesPerPhoto();
}

int OrderBook::OrdersPerMinute()
{
    const std::lock_guard lock(m_lock);
    return m_quota.OrdersPerMinute();
}

void OrderBook::SetOrdersPerMinute(int orders)
{
    const std::lock_guard lock(m_lock);
    m_quota.SetOrdersPerMinute(orders);
}

QString OrderBook::Problem()
{
    const std::lock_guard lock(m_lock);
    return m_problem;
}

void OrderBook::CheckFolder()
{
    const QString problem = OrderFolderProblem(m_folder());
    bool changed = false;
    if (!problem.isEmpty()) {
        changed = SetProblem(problem, true);
    } else {
        const std::lock_guard lock(m_lock);
        // Only a folder problem is cleared here. A single write's problem stays until an order
        // goes through.
        if (m_folderProblem && !m_problem.isEmpty()) {
            m_problem.clear();
            changed = true;
        }
    }
    if (changed)
        emit Changed();
}

bool OrderBook::SetProblem(const QString &problem, bool ofFolder)
{
    const std::lock_guard lock(m_lock);
    // The flag follows the latest call even when the text is unchanged.
    m_folderProblem = ofFolder;
    if (m_problem == problem)
        return false;
    m_problem = problem;
    return true;
}

void OrderBook::Forget(const QString &id, const QString &token)
{
    const std::lock_guard lock(m_lock);
    m_byToken.erase(token);
    m_files.erase(id);
}

std::optional<OrderBook::Order> OrderBook::Find(const QString &id)
{
    // Runs before taking the lock, because it takes the lock itself and reads the disk.
    const bool changed = LookAtFiles();
    std::optional<Order> found;
    {
        const std::lock_guard lock(m_lock);
        for (const Order &order : m_orders)
            if (order.id == id)
                found = order;
    }
    if (changed)
        emit Changed();
    return found;
}

std::vector<OrderBook::Order> OrderBook::Orders()
{
    const bool changed = LookAtFiles();
    std::vector<Order> orders;
    {
        const std::lock_guard lock(m_lock);
        orders = m_orders;
    }
    if (changed)
        emit Changed();
    return orders;
}

void OrderBook::Resume()
{
    const QString folder = m_folder();
    if (folder.isEmpty())
        return;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.vellora"), QStringLiteral("*.answer"), QStringLiteral("*.held")},
                                   QDir::Files, QDir::Time | QDir::Reversed);
    const std::lock_guard lock(m_lock);
    for (const QFileInfo &file : files) {
        // Only files of this program's own form: NAME.ID.vellora, NAME.ID.held and the desk's NAME.ID.answer.
        const QStringList parts = file.fileName().split(QLatin1Char('.'));
        // An id already loaded is skipped, since one order can appear as several of its three
        // files.
        if (parts.size() != 3 || parts[0].isEmpty() || !IsOrderId(parts[1]) || m_files.count(parts[1]))
            continue;
        std::filesystem::path orderFile = file.filesystemFilePath();
        orderFile.replace_extension(".vellora");
        const std::optional<QString> text = Utf16File::ReadText(orderFile);
        const std::optional<OrderAnswer> answer = text ? std::nullopt : ReadOrderAnswer(orderFile);
        // Tries the order file, then the desk's answer, then the held file, each only when the one
        // before gave nothing.
        const std::optional<QString> held = text || answer ? std::nullopt : Utf16File::ReadText(HeldFile(orderFile));
        if (!text && !answer && !held)
            continue; // an answer being replaced, or an order file gone meanwhile
        Order order{parts[1], parts[0], 0, file.lastModified(), held ? State::Held : State::Taken, QString(), {}};
        if (answer) {
            order.reason = answer->reason;
            // Any answer other than Refused reads as NotPrinted.
            order.state = answer->kind == OrderAnswer::Kind::Refused ? State::Refused : State::NotPrinted;
            // Refused by the operator just before a stop: the answer stands.
            std::error_code error;
            std::filesystem::remove(HeldFile(orderFile), error);
        } else {
            const InfoFileText parsed = ParseInfoFileText(text ? *text : *held);
            order.copies = parsed.count;
            if (parsed.photo)
                order.photo = std::filesystem::path("Pic_R") / parsed.photo->file.toStdString();
            // Waiting and held orders take their copies back out of the quota, so the photo's
            // bound holds across a restart. Answered orders take none.
            m_quota.Take(order.name, order.copies);
        }
        m_orders.push_back(order);
        m_files.emplace(parts[1], orderFile);
    }
}

bool OrderBook::IsToken(const QString &token)
{
    // Non-ASCII characters are refused before isLetterOrNumber, so only ASCII letters and digits
    // pass.
    if (token.size() < 16 || token.size() > 64)
        return false;
    for (const QChar c : token)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    return true;
}

bool OrderBook::LookAtFiles()
{
    struct Waiting
    {
        QString id;
        std::filesystem::path file;
        State state;
    };
    std::vector<Waiting> waiting;
    {
        const std::lock_guard lock(m_lock);
        // Only Taken and Queued orders can still change. Held orders wait for the operator, and
        // Refused and NotPrinted are final.
        for (const Order &order : m_orders)
            if (order.state == State::Taken || order.state == State::Queued)
                waiting.push_back({order.id, m_files.at(order.id), order.state});
    }
    // The folder is looked at without the lock, so orders keep coming meanwhile.
    std::map<QString, std::pair<State, QString>> changed; // id -> new state, reason
    for (const Waiting &order : waiting) {
        std::error_code error;
        // A Taken order whose file is still there is still waiting. An error while checking counts
        // as still there.
        if (order.state == State::Taken && (std::filesystem::exists(order.file, error) || error))
            continue;
        // A folder taken away took its files with it: nothing was queued.
        if (!std::filesystem::is_directory(order.file.parent_path(), error))
            continue;
        // The desk writes its answer before it takes the file away.
        if (const std::optional<OrderAnswer> answer = ReadOrderAnswer(order.file)) {
            const State state = answer->kind == OrderAnswer::Kind::Refused ? State::Refused : State::NotPrinted;
            changed[order.id] = {state, answer->reason};
        } else if (order.state == State::Taken) {
            // A Taken file gone with no answer means the desk took it. A Queued order without an
            // answer stays as it is.
            changed[order.id] = {State::Queued, QString()};
        }
    }
    if (changed.empty())
        return false;
    const std::lock_guard lock(m_lock);
    // Matched by id under the lock, so orders placed during the unlocked scan are left alone.
    for (Order &order : m_orders) {
        if (const auto found = changed.find(order.id); found != changed.end()) {
            order.state = found->second.first;
            order.reason = found->second.second;
        }
    }
    return true;
}
