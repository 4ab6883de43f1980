/*
 * Keeps the reprint list as text rows in a SharedListModel and converts them to and from
 * ReprintRow. A row's fields are the four shown columns followed by the hidden source, doubt and
 * stopped fields. Each change of the rows recounts the waiting rows and copies into the
 * process-wide counts. Stopped rows are skipped both there and by FirstWaitingRow, and ShownData
 * greys them and shows their reason.
 */
#include "intake/ReprintListModel.h"

#include "desk/ProcessState.h"
#include "platform/DecimalText.h"

#include <QColor>

#include <algorithm>

namespace {

// This order is the one RowOf reads back: the four shown columns, then SourceField, DoubtField and
// StoppedField.
QStringList TextsOf(const ReprintRow &row)
{
    return {row.id, row.name, row.path, row.quantity, row.source, QString::number(row.doubt), row.stopped};
}

// value() reads a missing field as empty. A row of only four texts therefore comes back with no
// source, doubt 0 and not stopped, that is, waiting. A doubt that is not a number also reads 0.
ReprintRow RowOf(const QStringList &texts)
{
    return {texts.value(0),
            texts.value(1),
            texts.value(2),
            texts.value(3),
            texts.value(ReprintListModel::SourceField),
            texts.value(ReprintListModel::DoubtField).toLongLong(),
            texts.value(ReprintListModel::StoppedField)};
}

// Any non-empty reason marks the row stopped; the text of the reason is not checked.
bool IsStopped(const QStringList &texts)
{
    return !texts.value(ReprintListModel::StoppedField).isEmpty();
}

} // namespace

ReprintListModel::ReprintListModel(QObject *parent)
    : SharedListModel(Headers(), parent)
{
}

ReprintListModel::~ReprintListModel()
{
    CutLifeline();
}

QStringList ReprintListModel::Headers()
{
    return {QStringLiteral("补打信息: ID"), QStringLiteral("名称"), QStringLiteral("路径"), QStringLiteral("数量")};
}

std::vector<ReprintRow> ReprintListModel::Rows() const
{
    std::vector<ReprintRow> rows;
    for (const auto &[key, texts] : KeyedTexts())
        rows.push_back(RowOf(texts));
    return rows;
}

std::optional<ReprintRow> ReprintListModel::Row(int row) const
{
    if (const auto keyed = KeyedTextsAt(row))
        return RowOf(keyed->second);
    return std::nullopt;
}

std::optional<std::pair<ReprintListModel::Key, ReprintRow>> ReprintListModel::KeyedRow(int row) const
{
    if (const auto keyed = KeyedTextsAt(row))
        return std::pair{keyed->first, RowOf(keyed->second)};
    return std::nullopt;
}

ReprintListModel::Key ReprintListModel::InsertRow(int row, const ReprintRow &texts)
{
    return InsertTexts(row, TextsOf(texts));
}

// Rows are scanned in list order, so this returns the topmost waiting row, or nullopt when the
// list is empty or every row is stopped.
std::optional<std::pair<ReprintListModel::Key, ReprintRow>> ReprintListModel::FirstWaitingRow() const
{
    for (const auto &[key, texts] : KeyedTexts()) {
        if (!IsStopped(texts))
            return std::pair{key, RowOf(texts)};
    }
    return std::nullopt;
}

void ReprintListModel::RowsChangedLocked()
{
    // Stopped rows wait for nobody: they are not work for the printers.
    int total = 0;
    int waiting = 0;
    // Quantities "3" and "-2" plus a stopped "5" give ReprintTotalCount 3 (the -2 counts as 0) and
    // ReprintFileCount 2.
    for (int row = 0; row < RowCountLocked(); ++row) {
        if (IsStopped(TextsLocked(row)))
            continue;
        total += std::max(0, DecimalValue(TextsLocked(row).value(QuantityColumn)));
        ++waiting;
    }
    ReprintTotalCount = total;
    ReprintFileCount = waiting;
}

QVariant ReprintListModel::ShownData(const QStringList &texts, int column, int role) const
{
    if (!IsStopped(texts))
        return SharedListModel::ShownData(texts, column, role);
    const QString &reason = texts.value(StoppedField);
    // The path column is the widest: the reason stands where the photo's file would.
    if (role == Qt::DisplayRole && column == PathColumn)
        return QStringLiteral("未打印：") + reason;
    if (role == Qt::ToolTipRole)
        return QStringLiteral("未打印：") + reason;
    if (role == Qt::ForegroundRole)
        return QColor(Qt::gray);
    return SharedListModel::ShownData(texts, column, role);
}
