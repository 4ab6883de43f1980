/*
 * Keeps every row twice: m_rows, guarded by m_mutex and read by any thread, and m_shown, which
 * only the model's thread touches and which the views read. Each change edits m_rows under the
 * lock, then Replay calls the RowsChangedLocked hook and posts a queued lambda that makes the same
 * change to m_shown inside the matching begin/end notifications. The posting also happens under
 * the lock, so the replays run in the order the changes were made, and an index a lambda captured
 * points at the same row in m_shown when it runs. Keys come from a counter that starts at 1, so no
 * key is handed out twice.
 */
#include "intake/SharedListModel.h"

#include <algorithm>

SharedListModel::SharedListModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(std::move(headers))
{
}

int SharedListModel::RowCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_rows.size());
}

QString SharedListModel::Text(int row, int column) const
{
    const std::lock_guard lock(m_mutex);
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    return m_rows[row].texts.value(column);
}

std::optional<SharedListModel::Key> SharedListModel::KeyOf(int row) const
{
    const std::lock_guard lock(m_mutex);
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    return m_rows[row].key;
}

int SharedListModel::IndexOf(Key key) const
{
    const std::lock_guard lock(m_mutex);
    return IndexOfLocked(key);
}

// Linear search; the caller must already hold m_mutex, which is why IndexOf and the keyed setters
// share this body.
int SharedListModel::IndexOfLocked(Key key) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [key](const Row &row) { return row.key == key; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

SharedListModel::Key SharedListModel::InsertTexts(int row, QStringList texts)
{
    const std::lock_guard lock(m_mutex);
    // Pads short text lists up to the header count so every shown column reads something; texts
    // beyond the headers are kept as hidden fields. With 3 headers and {"a"}, two empty strings
    // are appended.
    while (texts.size() < m_headers.size())
        texts.append(QString());
    // The key is taken from the counter before the index is clamped, and the row starts without an
    // image.
    const Row inserted{m_nextKey++, std::move(texts), {}};
    // Out-of-range indexes are pulled into the list: 10 in a 3-row list becomes 3 (append), and -1
    // becomes 0.
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    m_rows.insert(m_rows.begin() + row, inserted);
    // Captures the clamped index and a copy of the row, so the view inserts at the same place
    // m_rows did once the earlier replays have run.
    Replay([this, row, inserted] {
        beginInsertRows({}, row, row);
        m_shown.insert(m_shown.begin() + row, inserted);
        endInsertRows();
    });
    return inserted.key;
}

std::vector<std::pair<SharedListModel::Key, QStringList>> SharedListModel::KeyedTexts() const
{
    const std::lock_guard lock(m_mutex);
    // One snapshot under a single lock, so keys and texts belong to the same moment.
    std::vector<std::pair<Key, QStringList>> rows;
    rows.reserve(m_rows.size());
    for (const Row &row : m_rows)
        rows.emplace_back(row.key, row.texts);
    return rows;
}

std::optional<std::pair<SharedListModel::Key, QStringList>> SharedListModel::KeyedTextsAt(int row) const
{
    const std::lock_guard lock(m_mutex);
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    return std::pair{m_rows[row].key, m_rows[row].texts};
}

void SharedListModel::SetText(int row, int column, const QString &text)
{
    const std::lock_guard lock(m_mutex);
    SetTextLocked(row, column, text);
}

bool SharedListModel::SetTextOf(Key key, int column, const QString &text)
{
    const std::lock_guard lock(m_mutex);
    const int row = IndexOfLocked(key);
    // SetTextLocked ignores row -1, so a vanished key changes nothing and only the return value
    // reports it.
    SetTextLocked(row, column, text);
    return row >= 0;
}

void SharedListModel::SetTextLocked(int row, int column, const QString &text)
{
    // Texts past the shown columns are a row's hidden fields.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= m_rows[row].texts.size())
        return;
    m_rows[row].texts[column] = text;
    Replay([this, row, column, text] {
        // Only the texts are replaced, so a thumbnail already set on the shown row stays.
        m_shown[row].texts[column] = text;
        // A hidden field may change how the whole row shows.
        const bool hidden = column >= m_headers.size();
        emit dataChanged(index(row, hidden ? 0 : column), index(row, hidden ? columnCount() - 1 : column));
    });
}

void SharedListModel::RemoveRow(int row)
{
    const std::lock_guard lock(m_mutex);
    RemoveRowLocked(row);
}

bool SharedListModel::RemoveRowOf(Key key)
{
    const std::lock_guard lock(m_mutex);
    const int row = IndexOfLocked(key);
    RemoveRowLocked(row);
    return row >= 0;
}

void SharedListModel::RemoveRowLocked(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + row);
    Replay([this, row] {
        beginRemoveRows({}, row, row);
        m_shown.erase(m_shown.begin() + row);
        endRemoveRows();
    });
}

void SharedListModel::MoveRowToTop(int row)
{
    const std::lock_guard lock(m_mutex);
    // Row 0 is already on top and out-of-range rows are ignored; in both cases nothing is
    // replayed.
    if (row <= 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // Rotating [0, row] moves the row to the front: A B C D with row 2 becomes C A B D.
    std::rotate(m_rows.begin(), m_rows.begin() + row, m_rows.begin() + row + 1);
    Replay([this, row] {
        // Destination 0 tells the views the row now sits before the old first row.
        beginMoveRows({}, row, row, {}, 0);
        std::rotate(m_shown.begin(), m_shown.begin() + row, m_shown.begin() + row + 1);
        endMoveRows();
    });
}

void SharedListModel::Clear()
{
    const std::lock_guard lock(m_mutex);
    // m_nextKey is not reset, so keys from before the clear are never reused.
    m_rows.clear();
    Replay([this] {
        beginResetModel();
        m_shown.clear();
        endResetModel();
    });
}

void SharedListModel::Replay(std::function<void()> change)
{
    // Callers hold m_mutex here, so the hook sees the rows right after the change. The post is
    // queued even on the model's own thread, so views see the change only when the event loop runs
    // it.
    RowsChangedLocked();
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

// Runs on the model's thread without the lock because it touches only m_shown. The image is not
// kept in m_rows, and the row's key finds it wherever it has moved.
void SharedListModel::ShowImage(Key key, const QImage &image)
{
    const auto shown = std::find_if(m_shown.begin(), m_shown.end(), [key](const Row &row) { return row.key == key; });
    if (shown == m_shown.end())
        return; // the row left the list before its picture was ready
    shown->image = image;
    const int row = static_cast<int>(shown - m_shown.begin());
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
}

QImage SharedListModel::ShownImage(int row) const
{
    return row >= 0 && row < static_cast<int>(m_shown.size()) ? m_shown[row].image : QImage();
}

int SharedListModel::rowCount(const QModelIndex &parent) const
{
    // Views count m_shown, which can lag behind RowCount until the queued replays have run.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int SharedListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant SharedListModel::data(const QModelIndex &index, int role) const
{
    // An out-of-range column needs no check: QStringList::value returns an empty string for it.
    if (!index.isValid() || index.row() >= static_cast<int>(m_shown.size()))
        return {};
    return ShownData(m_shown[index.row()].texts, index.column(), role);
}

QVariant SharedListModel::ShownData(const QStringList &texts, int column, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return texts.value(column);
    if (role == Qt::TextAlignmentRole)
        return Qt::AlignCenter;
    return {};
}

QVariant SharedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return Qt::AlignCenter;
    return {};
}
