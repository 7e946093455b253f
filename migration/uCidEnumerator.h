#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TRegistryView;

// Locations of the offline installation of module modname. Plain
// concatenations; nothing is normalised or tested for existence.
QString InstallationFolder(const QString& modname);                 // AppDataFolder() + "/Nivora/" + modname
QString CidFolder(const QString& modname);                          // installation folder + "/CID/"
QString CustomerFolder(const QString& modname, const QString& cid); // + "/CID/" + cid
QString CommonDataFolder(const QString& modname);                   // installation folder + "/CommonData"
// Registry key (HKEY_CURRENT_USER) of one customer of the offline application.
QString CustomerRegistryKey(const QString& modname, const QString& cid);
// Folders of the CID folder that would be customers but for being read-only.
int ReadOnlyCustomerFolders(const QString& modname);

// One customer number of the installation with its description.
class TCustomerInfo {
public:
    // HKEY_CURRENT_USER, read when first asked for; the customers of one list share it.
    using TRegistrySource = std::function<const TRegistryView&()>;

    // Builds the description at once from cinfo.ini or the registry value CName.
    TCustomerInfo(const QString& modname, const QString& cid, const TRegistrySource& registry);

    const QString& Cid() const { return FCid; }
    const QString& Description() const { return FDescription; }

    // The description text of a cinfo.ini's CidExt, PLZ and Loc.
    static QString DescriptionOf(const QString& cidExt, const QString& plz, const QString& loc);

private:
    QString FCid;
    QString FDescription;
};

class TCustInfoEnumerator;

// The customer folders of the CID folder whose names are no valid UTF-8 (shown
// as Windows-1252 reads them): no customer number can name them, so they are
// left out, and each is to be told.
QStringList CustomerFoldersLeftOut(const QString& modname);

// The customer numbers of the installation's CID folder in the list's order
// (the user's collation), without reading their descriptions.
QStringList CustomerNumbers(const QString& modname);

// The customer numbers found in the installation's CID folder.
class TCidEnumerator {
public:
    explicit TCidEnumerator(const QString& modname);
    ~TCidEnumerator();
    TCidEnumerator(const TCidEnumerator&) = delete;
    TCidEnumerator& operator=(const TCidEnumerator&) = delete;

    // Builds the list anew and returns its size; every TCustomerInfo handed
    // out before is invalid afterwards.
    int Refresh();
    int Count() const;
    const TCustomerInfo& Items(int index) const;
    // A new cursor before the first customer; owned by the caller.
    std::unique_ptr<TCustInfoEnumerator> GetEnumerator() const;

private:
    QString FModName;
    std::unique_ptr<std::vector<std::unique_ptr<TCustomerInfo>>> FList;
};

class TCustInfoEnumerator {
public:
    explicit TCustInfoEnumerator(const TCidEnumerator& enumerator) : FEnumerator(enumerator) {}
    bool MoveNext();
    const TCustomerInfo& Current() const;

private:
    const TCidEnumerator& FEnumerator;
    qint32 FPosition = -1;
};
