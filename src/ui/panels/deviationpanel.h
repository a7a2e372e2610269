#pragma once

#include "panel.h"
#include "protocol.h"

#include <QList>

#include <mutex>

class DevSlider;
class QLabel;
class QPushButton;

// The servo deviations: live trims from the six sliders, reading them from the controller
// and storing them on it.
//
// Threads: the sliders and their labels are the GUI thread's. handleReadDev and
// download_offset run on the worker; they meet the GUI thread only in storedDeviations,
// the six trims as the sliders show them, under deviationMutex, and through the signals,
// which the window hands to the GUI thread.
class DeviationPanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        QList<DevSlider *> sliders; // slider_deviation1 .. 6
        QList<QLabel *> values;     // label_d1 .. 6
        QPushButton *read;          // Button_ReadDeviation
        QPushButton *store;         // Button_DownloadDeviation
    };
    DeviationPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets);

    // Worker tasks "CMD_7" and "CMD_8".
    void handleReadDev();
    void download_offset();

public slots:
    void sliderDevValuechange(const QString &name);
    void readDeviation();
    void downloadDeviation();
    void read_offset_state_Show(bool status);
    void download_offset_state_Show(bool status);
    // The six raw bytes a read brought, shown on the sliders (which send them as trims).
    void applyReadDeviations(const QList<int> &bytes);

signals:
    // Worker.
    void read_change_signal(const QString &code, const QList<int> &values);
    void read_offset_signal(bool ok);
    void download_offset_signal(bool ok);

private:
    void setDeviationSliderValue(int index, int value);

    QList<DevSlider *> sliderDev;
    QList<QLabel *> textDev;
    std::mutex deviationMutex;
    proto::SixValues storedDeviations{};
};
