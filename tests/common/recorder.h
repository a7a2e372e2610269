#pragma once

#include "mainwindow.h"

#include <QList>
#include <QObject>

namespace simrig {

// Records the values a window signal carries, on the GUI thread whatever thread emits it
// (the worker, the tick), so the test reads them without racing that thread. A QSignalSpy
// would record on the emitting thread while the test reads on its own.
template <typename T>
class Recorder
{
public:
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal)
    {
        QObject::connect(window, signal, &m_context, [this](const T &value) { m_values << value; });
    }
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal, const QString &code)
    {
        QObject::connect(window, signal, &m_context, [this, code](const QString &c, const T &value) {
            if (c == code)
                m_values << value;
        });
    }
    int size() const { return m_values.size(); }
    const T &at(int i) const { return m_values.at(i); }
    const T &last() const { return m_values.last(); }

private:
    QObject m_context;
    QList<T> m_values;
};

// Counts a window signal on the GUI thread, whatever thread emits it and whatever it carries.
class Counter
{
public:
    template <typename Signal>
    Counter(MainWindow *window, Signal signal)
    {
        QObject::connect(window, signal, &m_context, [this] { ++m_count; });
    }
    int size() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

} // namespace simrig
