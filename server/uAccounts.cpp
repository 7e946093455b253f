#include "server/uAccounts.h"
#include "server/uRandomBytes.h"
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace {

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray TAccounts::HashOf(const QByteArray& salt, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

bool TAccounts::IsValidUserName(const QString& user)
{
    if (user.isEmpty())
        return false;
    for (const QChar c : user)
        if (c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

TAccounts TAccounts::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the accounts file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    TAccounts accounts;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() != 3)
            throw std::runtime_error("accounts file line " + std::to_string(number) + " is not user:salt:hash");
        const QByteArray salt = QByteArray::fromHex(fields[1]);
        const QByteArray hash = QByteArray::fromHex(fields[2]);
        if (salt.isEmpty() || hash.size() != 32)
            throw std::runtime_error("accounts file line " + std::to_string(number) + " has a bad salt or hash");
        accounts.FAccounts.insert(QString::fromUtf8(fields[0]), TEntry{salt, hash});
    }
    return accounts;
}

void TAccounts::AddAccount(const QString& path, const QString& user, const QString& password)
{
    if (!IsValidUserName(user))
        throw std::runtime_error("a user name must not be empty nor hold ':' or control characters");
    QByteArray kept;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        const QByteArray prefix = user.toUtf8() + ':';
        while (!old.atEnd()) {
            const QByteArray line = old.readLine();
            if (!line.startsWith(prefix))
                kept += line.endsWith('\n') ? line : line + '\n';
        }
    } else {
        kept = "# nivora-migration-server accounts: user:salt:sha256(salt+password)\n";
    }
    const QByteArray salt = RandomBytes(16);
    kept += user.toUtf8() + ':' + salt.toHex() + ':' + HashOf(salt, password).toHex() + '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kept) != kept.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

bool TAccounts::Verify(const QString& user, const QString& password) const
{
    const auto it = FAccounts.constFind(user);
    if (it == FAccounts.constEnd()) {
        HashOf(QByteArray(16, '\0'), password); // same work for unknown users
        return false;
    }
    return ConstantTimeEqual(HashOf(it->Salt, password), it->Hash);
}
