// A window program's entry run inside the test: the entry makes its own application, so a
// test program runs it once. From the application's start `tick` is called every 20 ms on
// its event loop; what a tick does that opens a box or ends a dialog goes through later(),
// since the tick itself does not fire again while its handler runs.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

namespace ulvo::test {

inline std::function<void()>& entryTick() {
    static std::function<void()> tick;
    return tick;
}

// The entry's exit code.
inline int runEntry(int (*entry)(int&, char**), const std::string& program, std::function<void()> tick) {
    entryTick() = std::move(tick);
    qAddPreRoutine([] {
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, [] { entryTick()(); });
        timer->start(20);
    });
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    int argc = 1;
    return entry(argc, argv);
}

template <typename Action>
void later(QObject* target, Action action) {
    QMetaObject::invokeMethod(target, std::move(action), Qt::QueuedConnection);
}

}  // namespace ulvo::test
