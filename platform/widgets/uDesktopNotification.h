#pragma once
#include <QString>

// Shows a notification on the desktop through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus), without waiting
// for its answer. Does nothing when there is no session bus or no such service.
// Answers whether the notification was handed to the service.
bool ShowDesktopNotification(const QString& appName, const QString& icon, const QString& summary, const QString& body);
