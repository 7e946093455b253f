#include "tools/sample/uSampleOptions.h"
#include "platform/uCommandLineParser.h"

namespace {

const QList<TOptionSpec> Options = {
    {{QStringLiteral("customers")}, QStringLiteral("N"), QStringLiteral("customers (default 4)")},
    {{QStringLiteral("orders")},
     QStringLiteral("N"),
     QStringLiteral("orders in each German order archive (default 5; French: half)")},
    {{QStringLiteral("vendors")}, QStringLiteral("N"), QStringLiteral("foreign-article vendors (default 3)")},
    {{QStringLiteral("products")}, QStringLiteral("N"), QStringLiteral("products per vendor (default 4)")},
    {{QStringLiteral("inventories")},
     QStringLiteral("N"),
     QStringLiteral("inventories with article lines per customer (default 2)")},
    {{QStringLiteral("modname")},
     QStringLiteral("NAME"),
     QStringLiteral("module name of the installation (default custom_aw)")},
    {{QStringLiteral("com-port")},
     QStringLiteral("N"),
     QStringLiteral("registry value ComPort, 0 is COM1 (default 0)")},
    {{QStringLiteral("force")}, QString(), QStringLiteral("replace a sample already in FOLDER")},
    {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("print this text")},
};

int Number(const TCommandLineParser& parser, const char* option, int max, int value)
{
    const QString name = QLatin1String(option);
    if (!parser.IsSet(name))
        return value;
    const QString text = parser.Value(name);
    bool ok = false;
    value = text.toInt(&ok);
    if (!ok || value < 0 || value > max)
        throw ESampleUsage(QStringLiteral("--%1: expected a number from 0 to %2, not \"%3\"")
                               .arg(name)
                               .arg(max)
                               .arg(text)
                               .toStdString());
    return value;
}

} // namespace

QString SampleUsage()
{
    return QStringLiteral("usage: nivora-make-sample [options] FOLDER\n"
                          "Writes a sample installation of the offline application into FOLDER:\n"
                          "FOLDER/appdata (for APPDATA) and FOLDER/user.reg (for NIVORA_REGISTRY),\n"
                          "and prints these two variables.\n"
                          "options:\n") +
           FormatOptionList(Options);
}

TSampleCommand ParseSampleCommand(const QStringList& args)
{
    TCommandLineParser parser(Options);
    try {
        parser.Parse(QStringList{QStringLiteral("nivora-make-sample")} + args);
    } catch (const ECommandLineSyntax& e) {
        throw ESampleUsage(EnglishSyntaxMessage(e));
    }
    TSampleCommand command;
    TSampleOptions& o = command.Options;
    command.Help = parser.IsSet(QStringLiteral("help"));
    o.Size.Customers = Number(parser, "customers", TSampleCatalogue::MaxCustomers, o.Size.Customers);
    o.Size.Orders = Number(parser, "orders", 100000, o.Size.Orders);
    o.Size.Vendors = Number(parser, "vendors", 100000, o.Size.Vendors);
    o.Size.Products = Number(parser, "products", 100000, o.Size.Products);
    o.Size.Inventories = Number(parser, "inventories", 100000, o.Size.Inventories);
    o.ComPort = Number(parser, "com-port", 255, o.ComPort);
    if (parser.IsSet(QStringLiteral("modname"))) {
        o.ModName = parser.Value(QStringLiteral("modname"));
        if (o.ModName.isEmpty() || o.ModName.contains(QLatin1Char('/')) || o.ModName.contains(QLatin1Char('\\')) ||
            o.ModName == QLatin1String(".") || o.ModName == QLatin1String(".."))
            throw ESampleUsage("--modname: not a folder name");
    }
    o.Force = parser.IsSet(QStringLiteral("force"));
    const QStringList folders = parser.Positional();
    if (folders.size() > 1)
        throw ESampleUsage("only one FOLDER, please");
    if (!folders.isEmpty())
        o.Folder = folders.first();
    if (!command.Help && o.Folder.isEmpty())
        throw ESampleUsage("FOLDER is missing");
    if (qint64(o.Size.Vendors) * o.Size.Products > 10000000)
        throw ESampleUsage("--vendors times --products is limited to 10000000");
    return command;
}
