// A Qt timer whose interval is measured by the machine's clock (platform/clock.h), so that
// a test which moves the clock fires it at once instead of waiting. Every timer of a window
// program is one of these; the cores behind the windows keep no timers of their own and
// are ticked by them.
//
// A repeating timer fires once per interval. When the clock jumps past several intervals
// it fires once, as a window timer does after a long pause, and its next deadline is one
// interval after that firing.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace ulvo::ui {

class ClockTimer : public QObject {
    Q_OBJECT

public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { singleShot_ = singleShot; }
    bool isSingleShot() const { return singleShot_; }
    bool isActive() const { return active_; }
    std::chrono::milliseconds interval() const { return interval_; }

    // (Re)starts the timer: it first fires one interval from now on the machine's clock.
    void start(std::chrono::milliseconds interval);
    void stop();

    // Fires a single-shot timer after delay on the machine's clock.
    template <typename F>
    static void singleShot(std::chrono::milliseconds delay, QObject* context, F&& f) {
        auto* timer = new ClockTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, context, [timer, f = std::forward<F>(f)]() mutable {
            timer->deleteLater();
            f();
        });
        timer->start(delay);
    }

    // Fires every active timer of this thread whose deadline has passed; called when the
    // clock moves, and by tests that move it without running the event loop in between.
    static void fireDue();

signals:
    void timeout();

private:
    void arm();
    void check();

    QTimer host_;  // wakes the timer at its deadline in the host's time
    std::chrono::milliseconds interval_{0};
    int64_t deadline_ = 0;  // machine clock, milliseconds
    bool singleShot_ = false;
    bool active_ = false;
};

}  // namespace ulvo::ui
