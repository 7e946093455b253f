#include "tools/sample/uSampleOptions.h"

const char* SampleUsage()
{
    return "usage: nivora-make-sample [options] FOLDER\n"
           "Writes a sample installation of the offline application into FOLDER:\n"
           "FOLDER/appdata (for APPDATA) and FOLDER/user.reg (for NIVORA_REGISTRY),\n"
           "and prints these two variables.\n"
           "options:\n"
           "  --customers N   customers (default 4)\n"
           "  --orders N      orders in each German order archive (default 5; French: half)\n"
           "  --vendors N     foreign-article vendors (default 3)\n"
           "  --products N    products per vendor (default 4)\n"
           "  --inventories N inventories with article lines per customer (default 2)\n"
           "  --modname NAME  module name of the installation (default custom_aw)\n"
           "  --com-port N    registry value ComPort, 0 is COM1 (default 0)\n"
           "  --force         replace a sample already in FOLDER\n"
           "  --help          print this text\n";
}

namespace {

int Number(const QString& option, const QString& text, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > max)
        throw ESampleUsage(
            (option + QStringLiteral(": expected a number from 0 to %1, not \"%2\"").arg(max).arg(text)).toStdString());
    return value;
}

} // namespace

TSampleCommand ParseSampleCommand(const QStringList& args)
{
    TSampleCommand command;
    TSampleOptions& o = command.Options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw ESampleUsage(a.toStdString() + " needs a value");
            return args[++i];
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            command.Help = true;
        else if (a == QLatin1String("--customers"))
            o.Size.Customers = Number(a, value(), TSampleCatalogue::MaxCustomers);
        else if (a == QLatin1String("--orders"))
            o.Size.Orders = Number(a, value(), 100000);
        else if (a == QLatin1String("--vendors"))
            o.Size.Vendors = Number(a, value(), 100000);
        else if (a == QLatin1String("--products"))
            o.Size.Products = Number(a, value(), 100000);
        else if (a == QLatin1String("--inventories"))
            o.Size.Inventories = Number(a, value(), 100000);
        else if (a == QLatin1String("--com-port"))
            o.ComPort = Number(a, value(), 255);
        else if (a == QLatin1String("--modname")) {
            o.ModName = value();
            if (o.ModName.isEmpty() || o.ModName.contains(QLatin1Char('/')) || o.ModName.contains(QLatin1Char('\\')) ||
                o.ModName == QLatin1String(".") || o.ModName == QLatin1String(".."))
                throw ESampleUsage("--modname: not a folder name");
        } else if (a == QLatin1String("--force"))
            o.Force = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            throw ESampleUsage("unknown option: " + a.toStdString());
        else if (!o.Folder.isEmpty())
            throw ESampleUsage("only one FOLDER, please");
        else
            o.Folder = a;
    }
    if (!command.Help && o.Folder.isEmpty())
        throw ESampleUsage("FOLDER is missing");
    if (qint64(o.Size.Vendors) * o.Size.Products > 10000000)
        throw ESampleUsage("--vendors times --products is limited to 10000000");
    return command;
}
