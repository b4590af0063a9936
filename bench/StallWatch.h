#pragma once

#include "Rounds.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace bench {

// The longest time the event loop of this thread went without running its
// timers, from start() to stop(): a 1 ms timer notes the gap between its ticks.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { note(); });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    // The longest gap, in seconds.
    double stop()
    {
        note();
        m_timer.stop();
        return m_longest;
    }

private:
    void note()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

} // namespace bench
