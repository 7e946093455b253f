#include "tools/sample/uSampleInstallation.h"
#include "tools/sample/uSampleArchives.h"
#include "tools/sample/uSampleCustomerFiles.h"
#include "tools/sample/uSampleDatabases.h"
#include "tools/sample/uSampleFiles.h"
#include "tools/sample/uSampleRegistry.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

void ClearEarlierSample(const QString& appData, const QString& registry, bool force)
{
    const bool present = QFileInfo::exists(appData) || QFileInfo::exists(registry);
    if (!present)
        return;
    if (!force)
        throw std::runtime_error("the folder already holds a sample (appdata or user.reg); use --force to replace it");
    if (QFileInfo::exists(appData) && !QDir(appData).removeRecursively())
        throw std::runtime_error("cannot remove " + appData.toStdString());
    if (QFileInfo::exists(registry) && !QFile::remove(registry))
        throw std::runtime_error("cannot remove " + registry.toStdString());
}

} // namespace

TSampleResult MakeSampleInstallation(const TSampleOptions& options)
{
    const QString folder = QFileInfo(options.Folder).absoluteFilePath();
    TSampleResult result{folder + QStringLiteral("/appdata"), folder + QStringLiteral("/user.reg")};
    ClearEarlierSample(result.AppData, result.Registry, options.Force);

    const TSampleCatalogue catalogue(options.Size);
    const QString installation = result.AppData + QStringLiteral("/Nivora/") + options.ModName;
    MakeSampleFolder(installation + QStringLiteral("/CID"));
    WriteCommonDatabase(installation + QStringLiteral("/CommonData"), catalogue);
    for (const TSampleCustomer& customer : catalogue.Customers()) {
        const QString customerFolder = installation + QStringLiteral("/CID/") + customer.Cid;
        MakeSampleFolder(customerFolder);
        if (customer.HasCustomerInfo)
            WriteCustomerInfo(customerFolder, customer);
        WriteTemplates(customerFolder, customer, catalogue);
        WriteOrderArchives(customerFolder, customer, catalogue);
        WriteCustomerDatabase(customerFolder, customer, catalogue);
    }
    WriteSampleFile(result.Registry, WineUserRegText(options.ModName, options.ComPort, catalogue).toLatin1());
    return result;
}
