#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// Accounts of the reference server. One line per account:
//   user:salt:hash
// salt: 16 random bytes in hex; hash: SHA-256 over salt bytes + UTF-8 password, in hex.
// Lines starting with '#' and empty lines are ignored.
class TAccounts {
public:
    // Throws std::runtime_error when the file cannot be read or a line is malformed.
    static TAccounts Load(const QString& path);
    // Adds or replaces the account; throws std::runtime_error on failure.
    static void AddAccount(const QString& path, const QString& user, const QString& password);

    bool Verify(const QString& user, const QString& password) const;
    int Count() const { return int(FAccounts.size()); }

    static bool IsValidUserName(const QString& user);

private:
    struct TEntry {
        QByteArray Salt;
        QByteArray Hash;
    };
    static QByteArray HashOf(const QByteArray& salt, const QString& password);
    QHash<QString, TEntry> FAccounts;
};
