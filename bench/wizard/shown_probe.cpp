// Loaded into a program started by wizard_start_bench (LD_PRELOAD): tells the benchmark when
// the program's window is first on the screen, so that a start is timed in the program
// itself, from its exec to its window exposed, without a change to the program. With
// ULVO_BENCH_SHOWN_FD set, the moment (CLOCK_MONOTONIC, nanoseconds, one int64_t) goes down
// that descriptor once the top-level window named ULVO_BENCH_SHOWN_WINDOW is exposed.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

class ShownProbe : public QObject {
public:
    ShownProbe(int fd, QString window) : fd_(fd), window_(std::move(window)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || fd_ < 0) return false;
        auto* exposed = qobject_cast<QWindow*>(watched);
        if (exposed == nullptr || !exposed->isExposed()) return false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == exposed && widget->objectName() == window_) report();
        }
        return false;
    }

private:
    void report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
        (void)!::write(fd_, &ns, sizeof ns);
        ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    QString window_;
};

void installShownProbe() {
    const char* fd = std::getenv("ULVO_BENCH_SHOWN_FD");
    const char* window = std::getenv("ULVO_BENCH_SHOWN_WINDOW");
    if (fd == nullptr || window == nullptr) return;
    QCoreApplication::instance()->installEventFilter(
        new ShownProbe(std::atoi(fd), QString::fromLocal8Bit(window)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installShownProbe)
