#pragma once

#include "armsim.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <memory>

class ArmView;
class OtherWindow;
class QLabel;
class QPushButton;
class QTableView;
class TrafficModel;

// The simulated arm's own window: the arm drawn as it moves, and below it the live list of
// what it was told and what it answered, with pause, clear and save as CSV.
//
// The drawing is redrawn at most 60 times a second, and only while the arm moves; a frame
// that arrives wakes it. Traffic reaches the window from the simulator's thread through a
// queue that is emptied on the GUI thread, and the list takes new rows at most ten times a
// second, so a fast stream of frames does not redraw it for each one.
class SimWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 17; // at most 60 drawings a second
    static constexpr int kListIntervalMs = 100;

    // `sim` must outlive the window; the window listens to it, so make it before sim.start().
    explicit SimWindow(ArmSim &sim, QWidget *parent = nullptr);
    ~SimWindow() override;

    // Opens beside the window whose title starts with `titleStart` (the program's main
    // window), both in sight (see simplacement.h): first where that window is expected,
    // then, once it has appeared, beside where it is, and above it. Call before show().
    void openBeside(const QString &titleStart);

    // Draws the arm as the board now stands, and keeps drawing while it moves.
    void refresh();
    bool isAnimating() const { return m_frameTimer.isActive(); }

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Rows that arrived but are not in the list yet: held by a pause, or waiting their turn.
    int heldCount() const { return m_held.size(); }
    void clearTraffic();
    bool saveTraffic(const QString &path, QString *error) const;

    const TrafficModel *traffic() const { return m_model; }
    const ArmView *armView() const { return m_view; }
    const QTableView *table() const { return m_table; }

private:
    struct Inbox;

    void takeTraffic();
    void listHeld();
    void saveTrafficAs();
    void showStatus(const ArmSim::Snapshot &snapshot);
    void updatePauseButton();
    void placeBesideFound();

    ArmSim &m_sim;
    std::shared_ptr<Inbox> m_inbox;
    ArmView *m_view;
    QLabel *m_status;
    QPushButton *m_pause;
    QTableView *m_table;
    TrafficModel *m_model;
    QTimer m_frameTimer;
    QTimer m_listTimer;
    QElapsedTimer m_sinceListed;
    std::unique_ptr<OtherWindow> m_besideWindow;
    QTimer m_besideTimer;
    int m_besideLooks = 0;
    bool m_paused = false;
    QVector<ArmSim::Traffic> m_held;
};
