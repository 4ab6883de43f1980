/*
 * Turns the print manager page's reprint clicks into reprint rows. ChooseRow, NameTyped and
 * ClearChoice keep the chosen printed photo and the two field texts. Click runs Request, which
 * checks the process-wide flags in a fixed order and then either adds the chosen photo through
 * AddPrintedRow or hands a typed name or number to the Ui's startSearch. The search,
 * SearchPrintedList, runs on a WorkerSet thread through StartReprintSearch and adds the first
 * exact match the same way. ReprintListBusy is shared by both paths: Request sets it, and either
 * Request or the end of the search clears it.
 */
#include "intake/ReprintDesk.h"

#include "desk/ProcessState.h"
#include "desk/RunLog.h"
#include "intake/CopyLimit.h"
#include "intake/PhotoListModel.h"
#include "intake/ReprintRecords.h"
#include "intake/ReprintState.h"
#include "platform/DecimalText.h"
#include "platform/Pause.h"

#include <algorithm>

namespace {

// Printed list columns a reprint reads.
constexpr int PrintedNameColumn = 2;
constexpr int PrintedPathColumn = 3;
constexpr int PrintedNumberColumn = 4;

// How long a plain reprint waits on a busy list before it clears ReprintListBusy itself.
constexpr std::chrono::milliseconds ListBusyPause{300};

} // namespace

// The hints name the copies actually added. If CutToCopyLimit lowers an asked 5 to 3, the Added
// hint shows 3 and a second hint quotes the 5 asked.
ReprintListModel::Key AddPrintedRow(ReprintListModel &reprints, int row, const QString &name, const QString &path,
                                    int quantity, const ShowHint &showHint, const QString &source)
{
    const int asked = quantity;
    quantity = CutToCopyLimit(quantity, name);
    const QString copies = QString::number(quantity);
    const ReprintListModel::Key key = AddReprintEntry(reprints, QString::number(row), name, copies, path, source);
    showHint(ReprintText::Added(name, copies));
    if (quantity != asked)
        showHint(ReprintText::CopiesCut(name, QString::number(asked)));
    return key;
}

ReprintDesk::ReprintDesk(PhotoListModel &printed, ReprintListModel &reprints, Ui ui)
    : m_printed(printed)
    , m_reprints(reprints)
    , m_ui(std::move(ui))
{
}

void ReprintDesk::ChooseRow(int row, bool byNumber)
{
    // A row outside the list, such as the -1 of a click below the rows, drops the choice and
    // empties the name field.
    if (row < 0 || row >= m_printed.RowCount()) {
        ClearChoice();
        return;
    }
    m_chosen = {m_printed.Text(row, PrintedNameColumn), m_printed.Text(row, PrintedPathColumn), row};
    // With byNumber the field shows the row's number column, but the name kept for the reprint is
    // still the name column.
    m_nameField = byNumber ? m_printed.Text(row, PrintedNumberColumn) : m_chosen.name;
    m_quantityField = QStringLiteral("1");
}

void ReprintDesk::NameTyped(const QString &text)
{
    // Typing forgets the chosen row, so a later click looks the text up by search instead of
    // adding a row directly.
    m_chosen = {};
    m_nameField = text;
    m_quantityField = QStringLiteral("1");
}

void ReprintDesk::ClearChoice()
{
    m_chosen = {};
    m_nameField.clear();
    m_quantityField = QStringLiteral("1");
}

void ReprintDesk::StartSearch(const QString &text, int quantity, bool byNumber, std::function<void()> done)
{
    StartReprintSearch(m_searches, m_printed, m_reprints, text, quantity, byNumber, m_ui.showHint, std::move(done));
}

ReprintDesk::Outcome ReprintDesk::Click(Kind kind, const QString &nameField, const QString &quantityField)
{
    // Every return of Request comes back here, so CountEditActive is cleared whatever the outcome.
    CountEditActive = true;
    const Outcome outcome = Request(kind, nameField, quantityField);
    CountEditActive = false;
    return outcome;
}

ReprintDesk::Outcome ReprintDesk::Request(Kind kind, const QString &nameField, const QString &quantityField)
{
    m_nameField = nameField;
    m_quantityField = quantityField;
    if (!PrintedListReady) {
        m_ui.showHint(ReprintText::ListsRestoring);
        return Outcome::ListsRestoring;
    }
    // PrintingNow is tested here too, so a busy printer gets the busy hint rather than the
    // no-printer message.
    if (NoPrinterChosen && !PrintingNow) {
        m_ui.showMessage(ReprintText::NoPrinter);
        return Outcome::NoPrinter;
    }
    if (PrintingNow) {
        m_ui.showHint(ReprintText::PrinterBusy);
        return Outcome::PrinterBusy;
    }
    // Set before the checks below, so a refused priority click still puts the next row on top.
    PriorityNext = kind == Kind::Priority;
    // A click that arrives while another is handled has already changed PriorityNext above, but it
    // adds nothing.
    if (m_reprintBusy)
        return Outcome::AlreadyHandling;
    m_reprintBusy = true;
    if (!PrintWorkersReady && m_ui.prepareWorkers)
        m_ui.prepareWorkers();
    // From here on, each return clears m_reprintBusy first, so the next click is not refused as
    // AlreadyHandling.
    if (quantityField.isEmpty()) {
        m_ui.showHint(ReprintText::EnterQuantity);
        m_reprintBusy = false;
        return Outcome::EmptyQuantity;
    }
    if (ReprintListBusy) {
        m_ui.showHint(ReprintText::PrinterBusy);
        // A plain reprint waits and then frees a busy flag that was left behind.
        if (kind == Kind::Reprint) {
            Pause(ListBusyPause);
            ReprintListBusy = false;
        }
        m_reprintBusy = false;
        return Outcome::ListBusy;
    }
    // For a chosen photo or an empty choice this is cleared below. For a started search it stays
    // set until SearchPrintedList clears it on its thread.
    ReprintListBusy = true;
    // A negative value such as -3 becomes 0 copies before AddPrintedRow applies the copy limit.
    const int quantity = std::max(0, DecimalValue(quantityField));
    Outcome outcome = Outcome::NothingChosen;
    if (m_chosen.IsChosen()) {
        AddPrintedRow(m_reprints, m_chosen.row, m_chosen.name, m_chosen.path, quantity, m_ui.showHint);
        ClearChoice();
        ReprintListBusy = false;
        outcome = Outcome::Added;
    } else if (!nameField.isEmpty()) {
        m_ui.startSearch(nameField, quantity);
        outcome = Outcome::SearchStarted;
    } else {
        ReprintListBusy = false;
    }
    // The list is announced in every branch, including right after a search starts and before it
    // has added anything.
    ReprintListChanged(m_reprints);
    m_reprintBusy = false;
    return outcome;
}

bool SearchPrintedList(PhotoListModel &printed, ReprintListModel &reprints, const QString &text, int quantity,
                       bool byNumber, const ShowHint &showHint)
{
    const int column = byNumber ? PrintedNumberColumn : PrintedNameColumn;
    bool added = false;
    // The !text.isEmpty() test ends the loop at once, so an empty text adds nothing and shows the
    // not-found hint.
    for (int row = 0, rows = printed.RowCount(); row < rows && !text.isEmpty(); ++row) {
        if (printed.Text(row, column) != text)
            continue;
        AddPrintedRow(reprints, row, printed.Text(row, PrintedNameColumn),
                      printed.Text(row, PrintedPathColumn), quantity, showHint);
        added = true;
        break;
    }
    // Cleared whether or not a row matched, which ends the hold that Request took before starting
    // the search.
    ReprintListBusy = false;
    if (added)
        ReprintListChanged(reprints);
    else
        showHint(ReprintText::NotFound);
    return added;
}

void StartReprintSearch(WorkerSet &searches, PhotoListModel &printed, ReprintListModel &reprints, const QString &text, int quantity,
                        bool byNumber, ShowHint showHint, std::function<void()> done)
{
    // Only the models are captured by reference; text, quantity, hint and done are held by the
    // lambda, and done runs on the search thread.
    searches.Start([&printed, &reprints, text, quantity, byNumber, showHint = std::move(showHint),
                    done = std::move(done)] {
        WriteRunLog(QStringLiteral("开始搜索已打印列表ID会话线程"));
        SearchPrintedList(printed, reprints, text, quantity, byNumber, showHint);
        if (done)
            done();
        WriteRunLog(QStringLiteral("搜索已打印列表ID会话线程结束"));
    });
}
