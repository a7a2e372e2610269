#include "simwindow.h"

#include "armpose.h"
#include "armtraffic.h"
#include "armview.h"
#include "otherwindow.h"
#include "simplacement.h"
#include "trafficmodel.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <mutex>

// Shared with the simulator's thread: it may still be telling while the window goes, so
// the window unhooks itself here rather than leaving the thread a dangling pointer.
struct SimWindow::Inbox {
    std::mutex mutex;
    QVector<ArmSim::Traffic> items;
    SimWindow *window = nullptr;

    void put(const ArmSim::Traffic &t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!window)
            return;
        // A window that falls behind a fast stream would never list more than the list
        // keeps: the oldest go here already, a tenth at a time.
        if (items.size() >= TrafficModel::kMaxRows + TrafficModel::kMaxRows / 10)
            items.remove(0, items.size() - TrafficModel::kMaxRows + 1);
        items.append(t);
        // One call on the way at a time; it takes everything that gathered meanwhile.
        if (items.size() == 1)
            QMetaObject::invokeMethod(window, &SimWindow::takeTraffic, Qt::QueuedConnection);
    }

    QVector<ArmSim::Traffic> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QVector<ArmSim::Traffic> out;
        out.swap(items);
        return out;
    }
};

SimWindow::SimWindow(ArmSim &sim, QWidget *parent)
    : QWidget(parent),
      m_sim(sim),
      m_inbox(std::make_shared<Inbox>()),
      m_view(new ArmView(this)),
      m_status(new QLabel(this)),
      m_pause(new QPushButton(this)),
      m_table(new QTableView(this)),
      m_model(new TrafficModel(ArmSim::nowUs(), this))
{
    setWindowTitle(tr("Simulated arm on %1").arg(sim.portPath().isEmpty() ? tr("no device") : sim.portPath()));

    m_inbox->window = this;
    sim.setTrafficListener([inbox = m_inbox](const ArmSim::Traffic &t) { inbox->put(t); });

    auto *clear = new QPushButton(tr("Clear"), this);
    auto *save = new QPushButton(tr("Save as CSV…"), this);
    m_pause->setCheckable(true);
    updatePauseButton();
    connect(m_pause, &QPushButton::toggled, this, &SimWindow::setPaused);
    connect(clear, &QPushButton::clicked, this, &SimWindow::clearTraffic);
    connect(save, &QPushButton::clicked, this, &SimWindow::saveTrafficAs);

    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one height need no measuring, which keeps a long list cheap.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its longest usual text: the remark is read in full at the
    // window's first size; the long parameters and the bytes may run on to the right.
    const QString samples[] = {
        QStringLiteral("9999.999"),
        QStringLiteral("CMD_FULL_ACTION_ERASE"),
        QStringLiteral("ID6 asked 65535, took 2500 (range 500 to 2500)"),
        QStringLiteral("host → arm"),
        QStringLiteral("slot 254, frame 255 of 255, in 65535 ms: ID1 2500, ID2"),
    };
    const QFontMetrics metrics = m_table->fontMetrics();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    int upToDirection = 0;
    for (int c = 0; c < TrafficModel::Bytes; ++c) {
        const int width = metrics.horizontalAdvance(samples[c]) + padding;
        m_table->setColumnWidth(c, width);
        if (c <= TrafficModel::Direction)
            upToDirection += width;
    }

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_status, 1);
    controls->addWidget(m_pause);
    controls->addWidget(clear);
    controls->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 3);
    layout->addLayout(controls);
    layout->addWidget(m_table, 2);

    // Opened wide enough for the columns up to the direction, as far as the screen allows
    // (a window left to size itself would take at most two thirds of a small screen).
    QSize first = sizeHint().expandedTo(QSize(upToDirection + 2 * layout->contentsMargins().left()
                                                  + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4,
                                              0));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        first = first.boundedTo(screen->availableGeometry().size());
    resize(first);

    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(kFrameIntervalMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &SimWindow::refresh);
    m_listTimer.setSingleShot(true);
    connect(&m_listTimer, &QTimer::timeout, this, &SimWindow::listHeld);
    m_sinceListed.start();
    refresh();
}

void SimWindow::openBeside(const QString &titleStart)
{
    m_besideWindow = std::make_unique<OtherWindow>(titleStart);
    // The keyboard stays with the main window, whichever of the two appears first.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Where the main window is expected, so that a window manager that looks for free
    // room puts it there; the frames are not known before the windows are shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QRect first = simplacement::besideMain(
            available, simplacement::expectedMainFrame(available, {}), 0, minimumSizeHint());
        move(first.topLeft());
        resize(first.size());
    }
    m_besideTimer.setInterval(100);
    connect(&m_besideTimer, &QTimer::timeout, this, &SimWindow::placeBesideFound);
    m_besideTimer.start();
}

// Once this window is shown with its frame, and the main window has appeared: beside it.
void SimWindow::placeBesideFound()
{
    if (!windowHandle() || !windowHandle()->isExposed())
        return;
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    // The window manager's frame comes a moment after the window; one that draws none
    // leaves it empty.
    if (frame.isNull() && ++m_besideLooks < 10)
        return;
    const std::optional<OtherWindow::Place> main = m_besideWindow->find();
    if (!main)
        return;
    m_besideTimer.stop();
    const QScreen *screen = QGuiApplication::screenAt(main->frame.center());
    if (!screen)
        screen = this->screen();
    const QRect place = simplacement::besideMain(screen->availableGeometry(), main->frame, main->titleHeight,
                                                 minimumSizeHint().grownBy(frame));
    move(place.topLeft());
    resize(place.size().shrunkBy(frame));
    // It opened after this one and so above it; this one comes up again where it hides
    // the least, without taking the keyboard from it.
    raise();
}

SimWindow::~SimWindow()
{
    std::lock_guard<std::mutex> lock(m_inbox->mutex);
    m_inbox->window = nullptr;
}

void SimWindow::refresh()
{
    const ArmSim::Snapshot now = m_sim.snapshot();
    m_view->setPose(armpose::poseOf(now.positions, now.servoType));
    showStatus(now);
    if (now.moving && !now.vanished)
        m_frameTimer.start();
    else
        m_frameTimer.stop();
}

void SimWindow::showStatus(const ArmSim::Snapshot &s)
{
    QString text;
    if (s.vanished)
        text = tr("Cable pulled: the arm stays where it was");
    else if (s.playingSlot >= 0)
        text = tr("Playing the group in slot %1").arg(s.playingSlot);
    else if (s.moving)
        text = tr("Moving");
    else
        text = tr("Still");
    const QString type = s.servoType == 1 ? tr("PWM servos") : tr("bus servos");
    m_status->setText(QStringLiteral("%1 · %2").arg(text, type));
}

void SimWindow::takeTraffic()
{
    const QVector<ArmSim::Traffic> items = m_inbox->take();
    if (items.isEmpty())
        return;
    refresh();
    m_held += items;
    if (m_held.size() > TrafficModel::kMaxRows)
        m_held.remove(0, m_held.size() - TrafficModel::kMaxRows);
    if (m_paused)
        updatePauseButton();
    else if (!m_listTimer.isActive())
        m_listTimer.start(std::max<qint64>(0, kListIntervalMs - m_sinceListed.elapsed()));
}

void SimWindow::listHeld()
{
    if (m_paused || m_held.isEmpty())
        return;
    const QScrollBar *bar = m_table->verticalScrollBar();
    // Follow the newest rows only when the reader is already at the bottom.
    const bool following = bar->value() == bar->maximum();
    m_model->append(m_held);
    m_held.clear();
    m_sinceListed.restart();
    if (following)
        m_table->scrollToBottom();
}

void SimWindow::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_pause->setChecked(paused);
    if (!paused) {
        m_listTimer.stop();
        listHeld();
        m_table->scrollToBottom();
    }
    updatePauseButton();
}

void SimWindow::updatePauseButton()
{
    if (!m_paused)
        m_pause->setText(tr("Pause"));
    else if (m_held.isEmpty())
        m_pause->setText(tr("Resume"));
    else
        m_pause->setText(tr("Resume (%1 new)").arg(m_held.size()));
}

void SimWindow::clearTraffic()
{
    m_listTimer.stop();
    m_model->clear();
    m_held.clear();
    updatePauseButton();
}

bool SimWindow::saveTraffic(const QString &path, QString *error) const
{
    // What arrived during a pause, or is about to be listed, belongs to the list too.
    const QByteArray csv = trafficCsv(m_model->items() + m_held, m_model->originUs());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) < 0
        || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void SimWindow::saveTrafficAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the list as CSV"),
                                                      QStringLiteral("armsim-traffic.csv"),
                                                      tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveTraffic(path, &error))
        QMessageBox::warning(this, tr("Save as CSV"), tr("Could not save %1:\n%2").arg(path, error));
}
