#include "phone/OrderBook.h"

#include "platform/OrderAnswer.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"

#include <QDir>

#include <QRandomGenerator>

#include <functional>

namespace {

constexpr int OrderIdLength = 12;

bool IsOrderId(const QString &text)
{
    if (text.size() != OrderIdLength)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString NewOrderId()
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(random & 0xffffffffffffULL, OrderIdLength, 16, QLatin1Char('0'));
}

} // namespace

OrderBook::OrderBook(std::function<QString()> folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

std::optional<OrderBook::Order> OrderBook::Place(const QString &name, const std::filesystem::path &photo,
                                                 const QDate &day, int copies, const QString &token)
{
    const QString folder = m_folder();
    if (folder.isEmpty())
        return std::nullopt;
    Order order{NewOrderId(), name, copies, QDateTime::currentDateTime(), State::Taken, QString()};
    {
        const std::lock_guard lock(m_lock);
        if (const auto known = m_byToken.find(token); known != m_byToken.end()) {
            for (const Order &placed : m_orders)
                if (placed.id == known->second)
                    return placed;
            return std::nullopt; // its first sending is still being written
        }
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
    const bool written =
        !std::filesystem::exists(file) && Utf16File::WriteText(file, InfoFileTextOf(identity, copies));
    {
        const std::lock_guard lock(m_lock);
        if (!written) {
            m_byToken.erase(token);
            return std::nullopt;
        }
        m_orders.push_back(order);
        m_files.emplace(order.id, file);
    }
    emit Changed();
    return order;
}

std::optional<OrderBook::Order> OrderBook::Find(const QString &id)
{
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
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.vellora"), QStringLiteral("*.answer")},
                                                           QDir::Files, QDir::Time | QDir::Reversed);
    const std::lock_guard lock(m_lock);
    for (const QFileInfo &file : files) {
        // Only files of this program's own form: NAME.ID.vellora, and the desk's NAME.ID.answer.
        const QStringList parts = file.fileName().split(QLatin1Char('.'));
        if (parts.size() != 3 || parts[0].isEmpty() || !IsOrderId(parts[1]) || m_files.count(parts[1]))
            continue;
        std::filesystem::path orderFile = file.filesystemFilePath();
        orderFile.replace_extension(".vellora");
        const std::optional<QString> text = Utf16File::ReadText(orderFile);
        const std::optional<OrderAnswer> answer = text ? std::nullopt : ReadOrderAnswer(orderFile);
        if (!text && !answer)
            continue; // an answer being replaced, or an order file gone meanwhile
        Order order{parts[1], parts[0], 0, file.lastModified(), State::Taken, QString()};
        if (text)
            order.copies = ParseInfoFileText(*text).count;
        else
            order.reason = answer->reason;
        if (answer)
            order.state = answer->kind == OrderAnswer::Kind::Refused ? State::Refused : State::NotPrinted;
        m_orders.push_back(order);
        m_files.emplace(parts[1], orderFile);
    }
}

bool OrderBook::IsToken(const QString &token)
{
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
        for (const Order &order : m_orders)
            if (order.state == State::Taken || order.state == State::Queued)
                waiting.push_back({order.id, m_files.at(order.id), order.state});
    }
    // The folder is looked at without the lock, so orders keep coming meanwhile.
    std::map<QString, std::pair<State, QString>> changed; // id -> new state, reason
    for (const Waiting &order : waiting) {
        std::error_code error;
        if (order.state == State::Taken && (std::filesystem::exists(order.file, error) || error))
            continue;
        // The desk writes its answer before it takes the file away.
        if (const std::optional<OrderAnswer> answer = ReadOrderAnswer(order.file)) {
            const State state = answer->kind == OrderAnswer::Kind::Refused ? State::Refused : State::NotPrinted;
            changed[order.id] = {state, answer->reason};
        } else if (order.state == State::Taken) {
            changed[order.id] = {State::Queued, QString()};
        }
    }
    if (changed.empty())
        return false;
    const std::lock_guard lock(m_lock);
    for (Order &order : m_orders) {
        if (const auto found = changed.find(order.id); found != changed.end()) {
            order.state = found->second.first;
            order.reason = found->second.second;
        }
    }
    return true;
}
