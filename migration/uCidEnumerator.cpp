#include "migration/uCidEnumerator.h"
#include "platform/uAppData.h"
#include "platform/uDirListing.h"
#include "platform/uIniFile.h"
#include "platform/uRegistry.h"
#include <QCollator>
#include <QFile>
#include <algorithm>
#include <optional>

namespace {

const QString UnknownDescription = QStringLiteral("(unbekannt)");

// An entry counts as a customer when Windows would show it with no attribute
// but "directory": a directory (or a link to one), not hidden, writable.
// Ordinary files carry the archive bit on Windows, so they never count.
bool IsVisibleFolder(const TDirEntry& entry)
{
    return entry.IsDirectory && !entry.Name.startsWith(u'.');
}

bool IsCustomerEntry(const QString& folder, const TDirEntry& entry)
{
    return IsVisibleFolder(entry) && UserMayWrite(folder + entry.Name);
}

// The user's locale as the C library would choose it (QLocale::system() reads
// the same variables).
QCollator UserCollator()
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

} // namespace

QString InstallationFolder(const QString& modname)
{
    return AppDataFolder() + QStringLiteral("/Nivora/") + modname;
}

QString CidFolder(const QString& modname)
{
    return InstallationFolder(modname) + QStringLiteral("/CID/");
}

int ReadOnlyCustomerFolders(const QString& modname)
{
    const QString folder = CidFolder(modname);
    int count = 0;
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, QStringLiteral("*.*")))
        if (IsVisibleFolder(entry) && entry.Raw.isValidUtf8() && !UserMayWrite(folder + entry.Name))
            ++count;
    return count;
}

QStringList CustomerFoldersLeftOut(const QString& modname)
{
    const QString folder = CidFolder(modname);
    QStringList leftOut;
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, QStringLiteral("*.*")))
        if (IsVisibleFolder(entry) && !entry.Raw.isValidUtf8())
            leftOut << folder + entry.Name;
    return leftOut;
}

QString CustomerFolder(const QString& modname, const QString& cid)
{
    return InstallationFolder(modname) + QStringLiteral("/CID/") + cid;
}

QString CommonDataFolder(const QString& modname)
{
    return InstallationFolder(modname) + QStringLiteral("/CommonData");
}

QString CustomerRegistryKey(const QString& modname, const QString& cid)
{
    return QStringLiteral("\\Software\\Corvent\\Nivora\\") + modname + QStringLiteral("\\CID\\") + cid;
}

// --- TCustomerInfo ---

QString TCustomerInfo::DescriptionOf(const QString& cidExt, const QString& plz, const QString& loc)
{
    QString text = cidExt;
    if (!plz.isEmpty())
        text += QStringLiteral(", ") + plz + QStringLiteral(" ");
    else if (!loc.isEmpty())
        text += QStringLiteral(", ");
    if (!loc.isEmpty())
        text += loc;
    return text;
}

TCustomerInfo::TCustomerInfo(const QString& modname, const QString& cid, const TRegistrySource& registry) : FCid(cid)
{
    const QString iniPath = CustomerFolder(modname, cid) + QStringLiteral("/cinfo.ini");
    if (QFile::exists(iniPath)) {
        try {
            const TIniFile ini = TIniFile::FromFile(iniPath);
            const QString section = QStringLiteral("CustomerInfo");
            FDescription = DescriptionOf(ini.ReadString(section, QStringLiteral("CidExt")),
                                         ini.ReadString(section, QStringLiteral("PLZ")),
                                         ini.ReadString(section, QStringLiteral("Loc")));
        } catch (const Exception&) {
            // A cinfo.ini that cannot be read must not stop the wizard's start.
            FDescription = UnknownDescription;
        }
        return;
    }
    FDescription = UnknownDescription;
    // REG_EXPAND_SZ as stored, not expanded.
    if (const std::optional<QString> name =
            registry().ReadString(CustomerRegistryKey(modname, cid), QStringLiteral("CName")))
        FDescription = *name;
}

// --- TCidEnumerator ---

TCidEnumerator::TCidEnumerator(const QString& modname) : FModName(modname) {}

TCidEnumerator::~TCidEnumerator() = default;

QStringList CustomerNumbers(const QString& modname)
{
    const QString folder = CidFolder(modname);
    QStringList names;
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, QStringLiteral("*.*")))
        if (IsCustomerEntry(folder, entry))
            names.append(entry.Name);
    const QCollator collator = UserCollator();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

int TCidEnumerator::Refresh()
{
    FList.reset();
    FList = std::make_unique<std::vector<std::unique_ptr<TCustomerInfo>>>();
    const QStringList names = CustomerNumbers(FModName);
    // One read of the registry for the whole list, and none when every customer has a cinfo.ini.
    std::optional<TRegistryView> registry;
    const TCustomerInfo::TRegistrySource source = [&registry]() -> const TRegistryView& {
        if (!registry)
            registry = TRegistryView::CurrentUser();
        return *registry;
    };
    for (const QString& name : names)
        FList->push_back(std::make_unique<TCustomerInfo>(FModName, name, source));
    return Count();
}

int TCidEnumerator::Count() const
{
    return FList ? static_cast<int>(FList->size()) : 0;
}

const TCustomerInfo& TCidEnumerator::Items(int index) const
{
    return *FList->at(static_cast<size_t>(index));
}

std::unique_ptr<TCustInfoEnumerator> TCidEnumerator::GetEnumerator() const
{
    return std::make_unique<TCustInfoEnumerator>(*this);
}

// --- TCustInfoEnumerator ---

bool TCustInfoEnumerator::MoveNext()
{
    ++FPosition;
    return FPosition < FEnumerator.Count();
}

const TCustomerInfo& TCustInfoEnumerator::Current() const
{
    return FEnumerator.Items(FPosition);
}
