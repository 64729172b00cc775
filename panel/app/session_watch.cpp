/*
 * Watches this process's logind session and reports each switch of its Active property as a
 * console connect or disconnect. The constructor asks for the session's object path without
 * waiting. Once the answer arrives, PropertiesChanged on that path is routed to propertiesChanged,
 * which keeps only the session interface and hands the Active value to activeChanged.
 * activeChanged passes on only transitions from the last known state, which starts as active.
 */
#include "panel/app/session_watch.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace wlumora {
namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
}

SessionWatch::SessionWatch(std::function<void(SessionChange)> report, QDBusConnection bus)
    : report_(std::move(report)) {
    // A bus that is not connected leaves watching_ false, and nothing is ever reported.
    if (!bus.isConnected()) return;
    // Asked without waiting and without introspecting first: a login manager that does not
    // answer leaves the session unwatched, never the window's thread held.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                                      QStringLiteral("org.freedesktop.login1.Manager"),
                                                      QStringLiteral("GetSessionByPID"));
    ask << static_cast<uint>(getpid());
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher* call) mutable {
        const QDBusPendingReply<QDBusObjectPath> session = *call;
        // The watcher emitting finished is freed later rather than at once, since it is still
        // inside its own signal.
        call->deleteLater();
        if (session.isError()) return;
        // watching_ records whether the subscription succeeded; an error reply leaves it false and
        // the session unwatched.
        watching_ = bus.connect(kLogin1, session.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), this,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    });
}

void SessionWatch::propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList&) {
    if (interfaceName != QStringLiteral("org.freedesktop.login1.Session")) return;
    const auto active = changed.find(QStringLiteral("Active"));
    if (active != changed.end()) activeChanged(active->toBool());
}

void SessionWatch::activeChanged(bool active) {
    if (active == active_) return;
    active_ = active;
    report_(active ? SessionChange::kConsoleConnect : SessionChange::kConsoleDisconnect);
}

}  // namespace wlumora
