/*
 * Builds the operator's window for the phone page: the page address with its QR code, controls
 * that pass the order limits and the gallery choice straight to the server or the order book, a
 * table of orders held for the operator's answer, and a table of today's orders. Refresh pulls a
 * snapshot from OrderBook::Orders and its warnings, both on a two-second timer and when the book
 * signals a change. NewEvent stores a new key first, then hands it to the server and redraws the
 * address and code, so nothing shows a key that was not stored.
 */
#include "phone/ui/PhoneWindow.h"

#include "phone/OrderFolders.h"
#include "phone/PhoneServer.h"
#include "phone/PhoneSettings.h"
#include "phone/QrCode.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How often the states of waiting orders are looked at again.
constexpr int RefreshMs = 2000;
// Upper bounds of the three spin boxes; each starts at 1.
constexpr int LargestMaxCopies = 99;
constexpr int LargestCopiesPerPhoto = 999;
constexpr int LargestOrdersPerMinute = 600;
// Held rows are this plus 8 pixels tall, so the held table's height cap of three rows and a header
// is 3 × 104 + 30 = 342.
constexpr int ThumbnailSide = 96;

// The reason is appended only for the two states the desk did not print; a value outside the
// switch gives empty text.
QString StateText(const OrderBook::Order &order)
{
    switch (order.state) {
    case OrderBook::State::Held:
        return QStringLiteral("等待您确认（上面“接受”）");
    case OrderBook::State::Taken:
        return QStringLiteral("等待前台接单");
    case OrderBook::State::Queued:
        return QStringLiteral("已加入补打队列");
    case OrderBook::State::Refused:
        return QStringLiteral("未受理：") + order.reason;
    case OrderBook::State::NotPrinted:
        return QStringLiteral("没有打印：") + order.reason;
    }
    return QString();
}

bool NotPrinted(const OrderBook::Order &order)
{
    return order.state == OrderBook::State::Refused || order.state == OrderBook::State::NotPrinted;
}

// A state whose text changed: orders the desk did not print stand out in
// red, and their row grows to show the whole reason.
void ShowState(QTableWidget &table, int row, const OrderBook::Order &order)
{
    // Column 3 must already hold an item; Refresh sets one for every new row before calling this.
    // Comparing the text first skips restyling and resizing rows whose state did not change, and
    // an empty QVariant puts the colour back to the default.
    QTableWidgetItem &state = *table.item(row, 3);
    const QString text = StateText(order);
    if (state.text() == text)
        return;
    state.setText(text);
    state.setToolTip(text);
    state.setData(Qt::ForegroundRole, NotPrinted(order) ? QVariant(QColor(0xb0, 0x00, 0x20)) : QVariant());
    table.resizeRowToContents(row);
}

} // namespace

PhoneWindow::PhoneWindow(OrderBook &orders, PhoneServer &server, const QString &address, QWidget *parent)
    : QWidget(parent)
    , m_orders(orders)
    , m_server(server)
    , m_addressText(address)
    , m_address(new QLabel(address, this))
    , m_qr(new QLabel(this))
    , m_warning(new QLabel(this))
    , m_maxCopies(new QSpinBox(this))
    , m_copiesPerPhoto(new QSpinBox(this))
    , m_ordersPerMinute(new QSpinBox(this))
    , m_newEvent(new QPushButton(QStringLiteral("新活动：换新二维码"), this))
    , m_held(new QTableWidget(0, 5, this))
    , m_gallery(new QCheckBox(QStringLiteral("允许浏览本次活动全部已打印照片"), this))
    , m_table(new QTableWidget(0, 4, this))
    , m_deskLine(new QLabel(QStringLiteral("前台：尚未联系"), this))
    , m_saveQr(new QPushButton(QStringLiteral("保存二维码图片（可打印）"), this))
{
    setWindowTitle(QString::fromUtf8(PhoneWindowTitle));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_address->setWordWrap(true);
    ShowAddress(address);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setObjectName(QStringLiteral("qrCode"));
    m_warning->setStyleSheet(QStringLiteral("color: #b00020"));
    m_warning->setWordWrap(true);
    m_warning->hide();
    m_maxCopies->setRange(1, LargestMaxCopies);
    m_maxCopies->setMaximumWidth(80);
    // Values are set before the signals are connected below, so filling them does not call the
    // setters or emit ChoicesChanged.
    m_maxCopies->setValue(server.MaxCopies());
    m_copiesPerPhoto->setRange(1, LargestCopiesPerPhoto);
    m_copiesPerPhoto->setMaximumWidth(80);
    m_copiesPerPhoto->setValue(orders.CopiesPerPhoto());
    m_ordersPerMinute->setRange(1, LargestOrdersPerMinute);
    m_ordersPerMinute->setMaximumWidth(80);
    m_ordersPerMinute->setValue(orders.OrdersPerMinute());
    m_gallery->setChecked(server.Gallery());
    // The last two columns carry the accept and refuse buttons, so their headers stay empty.
    m_held->setHorizontalHeaderLabels({QStringLiteral("照片"), QStringLiteral("份数"), QStringLiteral("时间"),
                                       QString(), QString()});
    m_held->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_held->verticalHeader()->hide();
    m_held->verticalHeader()->setDefaultSectionSize(ThumbnailSide + 8);
    m_held->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    m_held->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_held->setSelectionMode(QAbstractItemView::NoSelection);
    m_held->setObjectName(QStringLiteral("heldOrders"));
    m_held->setMaximumHeight(3 * (ThumbnailSide + 8) + 30);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("照片"), QStringLiteral("份数"), QStringLiteral("状态")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("客人连上现场的 Wi-Fi，扫描二维码或打开这个地址："), this));
    left->addWidget(m_address);
    left->addWidget(m_warning);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("每单最多份数："), m_maxCopies);
    form->addRow(QStringLiteral("每张照片手机加印上限："), m_copiesPerPhoto);
    form->addRow(QStringLiteral("每分钟订单上限（超过的等您确认）："), m_ordersPerMinute);
    form->addRow(m_gallery);
    left->addLayout(form);
    left->addWidget(m_saveQr);
    left->addWidget(m_newEvent);
    left->addStretch();
    left->addWidget(m_deskLine);
    top->addLayout(left, 1);
    top->addWidget(m_qr);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("等待您确认的订单（每分钟订单超过上限时）："), this));
    layout->addWidget(m_held);
    layout->addWidget(new QLabel(QStringLiteral("今天的手机订单："), this));
    layout->addWidget(m_table, 1);
    resize(680, 760);

    // Each change goes to the server or the order book at once, then ChoicesChanged is emitted.
    connect(m_maxCopies, &QSpinBox::valueChanged, this, [this, &server](int copies) {
        server.SetMaxCopies(copies);
        emit ChoicesChanged();
    });
    connect(m_copiesPerPhoto, &QSpinBox::valueChanged, this, [this](int copies) {
        m_orders.SetCopiesPerPhoto(copies);
        emit ChoicesChanged();
    });
    connect(m_ordersPerMinute, &QSpinBox::valueChanged, this, [this](int orders) {
        m_orders.SetOrdersPerMinute(orders);
        emit ChoicesChanged();
    });
    connect(m_gallery, &QCheckBox::toggled, this, [this, &server](bool on) {
        server.SetGallery(on);
        emit ChoicesChanged();
    });
    connect(m_newEvent, &QPushButton::clicked, this, &PhoneWindow::NewEvent);
    // Orders arrive on the server's threads; the list follows on this one,
    // at most once per turn of the event loop however many arrive.
    connect(&orders, &OrderBook::Changed, this, &PhoneWindow::ScheduleRefresh, Qt::QueuedConnection);
    connect(m_saveQr, &QPushButton::clicked, this, [this] {
        // Large modules, so a printed sheet still reads from across a table.
        const bool saved = QrCodeImage(m_addressText, 16).save(QString::fromUtf8(QrCodeFile), "PNG");
        QMessageBox::information(this, windowTitle(),
                                 saved ? QStringLiteral("二维码已保存为程序目录下的 %1，可以打印出来放在现场。").arg(QString::fromUtf8(QrCodeFile))
                                       : QStringLiteral("二维码图片没能保存。"));
    });
    // Refresh runs every two seconds whatever is signalled, and once here, so the window opens
    // filled.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PhoneWindow::Refresh);
    timer->start(RefreshMs);
    Refresh();
}

// Asks the book to check its folder and shows the outcome at once instead of at the next tick.
void PhoneWindow::CheckFolders()
{
    m_orders.CheckFolder();
    Refresh();
}

// The refresh shows the new state at once rather than at the next tick.
void PhoneWindow::Answer(const QString &id, bool accept)
{
    if (accept)
        m_orders.Accept(id);
    else
        m_orders.Refuse(id);
    Refresh();
}

void PhoneWindow::NewEvent()
{
    const auto answer = QMessageBox::question(
        this, windowTitle(),
        QStringLiteral("换成新的二维码后，之前打印或分享的二维码和网址立即失效，客人需要扫描新的二维码。\n\n确定开始新活动吗？"));
    // Anything but Yes, including closing the box, leaves the key unchanged.
    if (answer != QMessageBox::Yes)
        return;
    const std::optional<QString> key = RenewEventKey();
    // When the key could not be stored, the server keeps the old key and the address stays as it
    // was.
    if (!key) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("新的二维码没能保存到 %1，旧的二维码继续有效。")
                                 .arg(QString::fromStdString(PhoneSettingsFile.string())));
        return;
    }
    m_server.SetEventKey(*key);
    const QUrl old(m_addressText);
    // Host and port come from the address shown; a URL without a port falls back to the server's
    // port.
    ShowAddress(PhonePageAddress(old.host(), old.port(m_server.Port()), *key));
    // A saved code of the old event would send guests to a closed page.
    if (QFile::exists(QString::fromUtf8(QrCodeFile)))
        QrCodeImage(m_addressText, 16).save(QString::fromUtf8(QrCodeFile), "PNG");
}

void PhoneWindow::ShowAddress(const QString &address)
{
    // Kept as text for saving the code and for NewEvent to read host and port from; the on-screen
    // code uses small modules of 5.
    m_addressText = address;
    m_address->setText(address);
    m_qr->setPixmap(QPixmap::fromImage(QrCodeImage(address, 5)));
}

void PhoneWindow::ShowDeskMessage(const QString &text)
{
    m_deskLine->setText(QStringLiteral("前台：") + text);
}

void PhoneWindow::ShowWarning(const QString &text)
{
    m_warning->setText(text);
    // Empty text hides the line.
    m_warning->setVisible(!text.isEmpty());
}

void PhoneWindow::ScheduleRefresh()
{
    // Any number of Changed signals before the next event-loop turn lead to one Refresh; the flag
    // is cleared when Refresh starts, so a change during it schedules another.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &PhoneWindow::Refresh);
}

void PhoneWindow::Refresh()
{
    m_refreshPending = false;
    const std::vector<OrderBook::Order> orders = m_orders.Orders();
    QString problem = m_orders.Problem();
    // The book's problem and the printed-folder problem are joined with a newline when both are
    // present.
    if (const QString printed = PrintedFolderProblem(); !printed.isEmpty())
        problem += (problem.isEmpty() ? QString() : QStringLiteral("\n")) + printed;
    ShowWarning(problem);
    RefreshHeld(orders);
    const int known = m_table->rowCount();
    m_table->setRowCount(static_cast<int>(orders.size()));
    for (int row = 0; row < static_cast<int>(orders.size()); ++row) {
        const OrderBook::Order &order = orders[row];
        // Rows are matched to orders by position: a row made once keeps its time, photo and
        // copies, and only its state is checked again. When the list shrinks, setRowCount drops
        // the rows past its end.
        if (row >= known) {
            m_table->setItem(row, 0, new QTableWidgetItem(order.placed.toString(QStringLiteral("HH:mm:ss"))));
            m_table->setItem(row, 1, new QTableWidgetItem(order.name));
            m_table->setItem(row, 2, new QTableWidgetItem(QString::number(order.copies)));
            m_table->setItem(row, 3, new QTableWidgetItem);
        }
        ShowState(*m_table, row, order);
    }
    // Scrolls only when rows were added, so the operator's scroll position is otherwise kept.
    if (static_cast<int>(orders.size()) > known)
        m_table->scrollToBottom();
}

void PhoneWindow::RefreshHeld(const std::vector<OrderBook::Order> &orders)
{
    std::vector<const OrderBook::Order *> held;
    for (const OrderBook::Order &order : orders)
        if (order.state == OrderBook::State::Held)
            held.push_back(&order);
    // Rebuilt only when the orders held change, so a button is never taken
    // away from under the operator's pointer.
    QStringList ids;
    for (const OrderBook::Order *order : held)
        ids.append(order->id);
    if (ids == m_heldIds)
        return;
    m_heldIds = ids;
    // The whole table is rebuilt; setCellWidget replaces each row's buttons, and the order's id,
    // captured by value, is what Answer receives, never the row.
    m_held->setRowCount(static_cast<int>(held.size()));
    for (int row = 0; row < static_cast<int>(held.size()); ++row) {
        const OrderBook::Order &order = *held[row];
        auto *photo = new QTableWidgetItem(Thumbnail(order), order.name);
        photo->setData(Qt::UserRole, order.id);
        m_held->setItem(row, 0, photo);
        m_held->setItem(row, 1, new QTableWidgetItem(QString::number(order.copies)));
        m_held->setItem(row, 2, new QTableWidgetItem(order.placed.toString(QStringLiteral("HH:mm:ss"))));
        auto *accept = new QPushButton(QStringLiteral("接受"), m_held);
        auto *refuse = new QPushButton(QStringLiteral("拒绝"), m_held);
        const QString id = order.id;
        connect(accept, &QPushButton::clicked, this, [this, id] { Answer(id, true); });
        connect(refuse, &QPushButton::clicked, this, [this, id] { Answer(id, false); });
        m_held->setCellWidget(row, 3, accept);
        m_held->setCellWidget(row, 4, refuse);
    }
    // Thumbnails of orders no longer held are dropped, so the cache holds no more than the held
    // orders'.
    std::erase_if(m_thumbnails, [&held](const auto &entry) {
        return std::none_of(held.begin(), held.end(), [&entry](const OrderBook::Order *order) { return order->id == entry.first; });
    });
}

QIcon PhoneWindow::Thumbnail(const OrderBook::Order &order)
{
    // Cached by order id, so a rebuild does not decode the photo again.
    if (const auto known = m_thumbnails.find(order.id); known != m_thumbnails.end())
        return known->second;
    // Decoded at a fraction of its size: a camera's photo costs this thread a few milliseconds.
    QImageReader reader(QString::fromStdString(order.photo.string()));
    const QSize size = reader.size();
    // When the format does not report its size, the image is read at full size. Example: 6000 ×
    // 4000 is scaled to 96 × 64.
    if (size.isValid())
        reader.setScaledSize(size.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio));
    // An unreadable file gives a null image and so an empty icon, cached like any other.
    const QIcon icon(QPixmap::fromImage(reader.read()));
    m_thumbnails.emplace(order.id, icon);
    return icon;
}
