// The console session leaving and coming back, from logind over the system's D-Bus: the
// session of this process turning inactive (another user's session took the screen, or
// the screen was handed away) and active again. Without logind nothing is reported.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

#include "panel/core/panel.h"

namespace wlumora {

class SessionWatch : public QObject {
    Q_OBJECT

public:
    // Asks the login manager on bus for this process's session and watches it once the
    // answer comes; until then, and without an answer, nothing is reported.
    explicit SessionWatch(std::function<void(SessionChange)> report,
                          QDBusConnection bus = QDBusConnection::systemBus());
    bool watching() const { return watching_; }

    // The session's active state as logind reports it; only changes are passed on.
    void activeChanged(bool active);

private slots:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    std::function<void(SessionChange)> report_;
    bool watching_ = false;
    bool active_ = true;
};

}  // namespace wlumora
