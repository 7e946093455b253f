#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class TChildProcess;

// The freedesktop notification service, as far as a notification's sender sees it.
class TNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct TShown {
        QString AppName;
        QString Icon;
        QString Summary;
        QString Body;
    };
    QList<TShown> Shown;

public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int);
};

// A session bus of its own (a dbus-daemon) while the object lives.
class TSessionBus {
public:
    // Throws std::runtime_error when no dbus-daemon can be started.
    TSessionBus();
    ~TSessionBus();
    QByteArray Address() const { return FAddress; }

private:
    std::unique_ptr<TChildProcess> FDaemon;
    QByteArray FAddress;
};

// The notification service on a bus while the object lives; false from Offered()
// when it could not take its name.
class TOfferedNotifications {
public:
    explicit TOfferedNotifications(const QByteArray& busAddress);
    ~TOfferedNotifications();
    bool Offered() const { return FOffered; }
    const QList<TNotificationService::TShown>& Shown() const { return FService->Shown; }

private:
    // Freed while the bus is still held: the connection hears of the service's
    // destruction, and once let go it is torn down on a thread of its own.
    std::unique_ptr<TNotificationService> FService = std::make_unique<TNotificationService>();
    QDBusConnection FBus;
    bool FOffered = false;
};
