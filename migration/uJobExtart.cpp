#include "uJobExtart.h"
#include "uCidEnumerator.h"
#include "uCodePage.h"
#include "uConfiguration.h"
#include "uDatabase.h"
#include "uDbQuery.h"
#include "uDbTableRef.h"
#include "uJobRegistration.h"
#include "uTempFile.h"
#include "uTools.h"
#include <QRegularExpression>
#include <chrono>
#include <vector>

namespace {

const QString VendorsTable = QStringLiteral("extvend");

// A failure the user is told of in German; it ends the run before anything is sent.
class EExtartSourceError : public Exception {
public:
    using Exception::Exception;
};

// A text that can stand as an element name as it is: a column named
// "unit price" or "a<b" would break the document, and so would a letter
// that the document's code page turns into "?".
bool IsElementName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.-]*$"));
    return pattern.match(name).hasMatch() && FromAnsi(ToAnsi(name)) == name;
}

// How one further product column is sent (line 20).
struct TProductColumn {
    QString Column;
    QString Element;
    TFieldType Type;
};

// The further columns of the product result, in the result's order: all but
// exactly "custart", "lookupnr" and "eaid", and only those whose type is sent.
std::vector<TProductColumn> ProductColumns(const TQuery& products)
{
    const TIniFile& ini = Configuration().Ini();
    const QString section = QStringLiteral("mod.extart.fields");
    std::vector<TProductColumn> columns;
    for (const TFieldDef& field : products.Fields()) {
        if (field.Name == u"custart" || field.Name == u"lookupnr" || field.Name == u"eaid")
            continue;
        switch (field.Type) {
        case TFieldType::String:
        case TFieldType::WideString:
        case TFieldType::SmallInt:
        case TFieldType::Integer:
        case TFieldType::Word:
        case TFieldType::Float:
        case TFieldType::Currency: break;
        default: continue;
        }
        QString element = ini.ReadString(section, field.Name);
        if (element.isEmpty())
            element = field.Name;
        if (!IsElementName(element))
            continue;
        columns.push_back({field.Name, element, field.Type});
    }
    return columns;
}

QString ColumnLine(const TQuery& products, const TProductColumn& column)
{
    const char* format = "          <%s>%s</%s>";
    switch (column.Type) {
    case TFieldType::String:
    case TFieldType::WideString:
        return FormatPlain(format, {column.Element, XmlEscape(products.AsString(column.Column)), column.Element});
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
        return FormatPlain("          <%s>%d</%s>", {column.Element, products.AsInteger(column.Column), column.Element});
    default:
        return FormatPlain("          <%s>%.2f</%s>", {column.Element, products.AsFloat(column.Column), column.Element});
    }
}

// Lines 17 to 21 of one product row; throws when a value cannot be read.
QString ProductText(const TQuery& products, bool hasEaid, const std::vector<TProductColumn>& columns)
{
    const QString id = hasEaid ? FormatPlain("%d", {products.AsInteger(QStringLiteral("eaid"))})
                               : products.AsString(QStringLiteral("lookupnr"));
    QString text = FormatPlain("        <product id=\"%s\">\r\n", {XmlEscape(id)});
    text += FormatPlain("          <artnr>%s</artnr>\r\n", {XmlEscape(products.AsString(QStringLiteral("custart")))});
    text += FormatPlain("          <lookup>%s</lookup>\r\n", {XmlEscape(products.AsString(QStringLiteral("lookupnr")))});
    for (const TProductColumn& column : columns)
        text += ColumnLine(products, column) + QStringLiteral("\r\n");
    text += QStringLiteral("        </product>\r\n");
    return text;
}

// The product lines of one vendor. Rows that cannot be read are left out; a
// query that fails keeps what it gathered so far.
QString GatherProducts(TQuery& products, qint32 vendorId, bool hasEaid, const std::vector<TProductColumn>& columns)
{
    QString buffer;
    try {
        products.Close();
        products.SetParamInteger(QStringLiteral("vendor"), vendorId);
        products.Open();
        while (!products.Eof()) {
            try {
                buffer += ProductText(products, hasEaid, columns);
            } catch (const EDatabaseReadError&) {
                // This product is dropped; the next row follows.
            }
            products.Next();
        }
        products.Close();
    } catch (const EDatabaseReadError&) {
        // The products gathered so far are sent.
    }
    return buffer;
}

// Lines 8 to 15 of a vendor, all values read first: a vendor whose own values
// cannot be read is left out whole, like a product, and the document stays well-formed.
QString VendorLines(const TQuery& vendors, const QString& name)
{
    const qint32 id = vendors.AsInteger(QStringLiteral("ID"));
    const QString addr1 = vendors.AsString(QStringLiteral("addr1"));
    const QString addr2 = vendors.AsString(QStringLiteral("addr2"));
    const qint32 plz = vendors.AsInteger(QStringLiteral("plz"));
    const QString loc = vendors.AsString(QStringLiteral("loc"));
    const QString fax = vendors.AsString(QStringLiteral("fax"));
    const QString tel = vendors.AsString(QStringLiteral("tel"));
    QString text = FormatPlain("    <vendor id=\"%d\">\r\n", {id});
    text += FormatPlain("      <name>%s</name>\r\n", {XmlEscape(name)});
    text += FormatPlain("      <addr1>%s</addr1>\r\n", {XmlEscape(addr1)});
    text += FormatPlain("      <addr2>%s</addr2>\r\n", {XmlEscape(addr2)});
    text += FormatPlain("      <plz>%d</plz>\r\n", {plz});
    text += FormatPlain("      <loc>%s</loc>\r\n", {XmlEscape(loc)});
    text += FormatPlain("      <fax>%s</fax>\r\n", {XmlEscape(fax)});
    text += FormatPlain("      <tel>%s</tel>\r\n", {XmlEscape(tel)});
    return text;
}

} // namespace

std::unique_ptr<TDbSession> CreateRunSession()
{
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const QString t = QString::number(ticks);
    return std::make_unique<TDbSession>(QStringLiteral("SessExtart") + t, QStringLiteral("ExtArt") + t, TempFolder());
}

TJobExtart::TJobExtart() : TJobDataUpload(QStringLiteral("TJobExtart"), QStringLiteral("Fremdartikel \u00fcbertragen..."))
{
}

void TJobExtart::AddCustomer(const QString& cid)
{
    (void)cid; // the foreign articles are the installation's, not a customer's
}

void TJobExtart::RemoveCustomer(const QString& cid)
{
    (void)cid;
}

void TJobExtart::WriteRequest(TWinInetTransfer& transfer)
{
    const std::unique_ptr<TDbSession> session = CreateRunSession();
    TDatabase database(*session, QStringLiteral("Extart"));
    database.SetDirectory(CommonDataFolder(ModName()));
    database.Open();

    const QString table = Configuration().Ini().ReadString(QStringLiteral("mod.extart.config"), QStringLiteral("tabname"),
                                                           QStringLiteral("extart"));
    // The table name is a setting: quoted, so that it can only ever name a table.
    auto products = std::make_unique<TQuery>(
        database, QStringLiteral("select * from %1 where vendor = :vendor").arg(QuoteIdentifier(table)));
    TQuery vendors(database, QStringLiteral("select * from ") + VendorsTable);

    try {
        vendors.Open();
    } catch (const EDatabaseReadError& e) {
        // Sending an empty document would let the server report success for
        // data that never left the machine.
        throw EExtartSourceError(
            QStringLiteral("Die Tabelle \"%1\" mit den Lieferanten der Fremdartikel kann nicht gelesen werden.\r\n\r\n(%2)")
                .arg(VendorsTable, e.Message()));
    }

    std::vector<TProductColumn> columns;
    bool hasEaid = false;
    try {
        products->Prepare();
        columns = ProductColumns(*products);
        hasEaid = products->HasField(QStringLiteral("eaid"));
    } catch (const EDatabaseReadError&) {
        products.reset(); // every vendor is sent with empty products
    }

    WriteEnvelopeHeader(transfer, QStringLiteral("extart"));
    WriteLine(transfer, QStringLiteral("  <entries>"));
    while (!vendors.Eof()) {
        // Unguarded: a vendors table without Name ends the run.
        const QString name = vendors.AsString(QStringLiteral("Name"));
        ReportTask(QStringLiteral("Lese Lieferant: ") + name);
        QString lines;
        qint32 id = 0;
        bool readable = true;
        try {
            lines = VendorLines(vendors, name);
            id = vendors.AsInteger(QStringLiteral("ID"));
        } catch (const EDatabaseReadError&) {
            readable = false;
        }
        if (readable) {
            transfer.WriteText(lines);
            WriteLine(transfer, QStringLiteral("      <products>"));
            if (products)
                transfer.WriteText(GatherProducts(*products, id, hasEaid, columns));
            WriteLine(transfer, QStringLiteral("      </products>"));
            WriteLine(transfer, QStringLiteral("    </vendor>"));
        }
        vendors.Next();
    }
    WriteLine(transfer, QStringLiteral("  </entries>"));
    WriteEnvelopeFooter(transfer, QStringLiteral("extart"));
}

void RegisterJobExtart()
{
    JobRepository().Register(
        TJobRegistration(1, QStringLiteral("extart"), QStringLiteral("Fremdartikel"), JobClassOf<TJobExtart>()));
}
