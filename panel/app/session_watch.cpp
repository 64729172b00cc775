#include "panel/app/session_watch.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace wlumora {
namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
}

SessionWatch::SessionWatch(std::function<void(SessionChange)> report) : report_(std::move(report)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusInterface manager(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid()) return;
    const QDBusReply<QDBusObjectPath> session = manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(getpid()));
    if (!session.isValid()) return;
    watching_ = bus.connect(kLogin1, session.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"), this,
                            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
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
