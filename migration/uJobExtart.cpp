#include "migration/uJobExtart.h"
#include "config/uConfiguration.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "platform/database/uDatabase.h"
#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include "platform/uCodePage.h"
#include "platform/uTempFile.h"
#include <QCoreApplication>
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

// How one further product column is sent: one element line inside the product.
// The text before its value ends the line before it, so that each value takes
// one piece of markup: "</lookup>" CR LF "          <element>".
struct TProductColumn {
    int Index;
    QByteArray Lead;
    TFieldType Type;
};

// The further columns of the product result, in the result's order: all but
// exactly "custart", "lookupnr" and "eaid", and only those whose type is sent.
// The last column of the result is the query's own. lineEnd: the end of the
// last line before the product's end tag.
std::vector<TProductColumn> ProductColumns(const TQuery& products, const TIniFile& ini, QByteArray& lineEnd)
{
    lineEnd = "</lookup>\r\n";
    const QString section = QStringLiteral("mod.extart.fields");
    std::vector<TProductColumn> columns;
    const QList<TFieldDef> fields = products.Fields();
    for (int index = 0; index + 1 < fields.size(); ++index) {
        const TFieldDef& field = fields[index];
        if (field.Name == u"custart" || field.Name == u"lookupnr" || field.Name == u"eaid")
            continue;
        switch (field.Type) {
        case TFieldType::String:
        case TFieldType::WideString:
        case TFieldType::SmallInt:
        case TFieldType::Integer:
        case TFieldType::Word:
        case TFieldType::Float:
        case TFieldType::Currency:
            break;
        default:
            continue;
        }
        QString element = ini.ReadString(section, field.Name);
        if (element.isEmpty())
            element = field.Name;
        if (!IsAnsiElementName(element))
            continue;
        const QByteArray name = ToAnsi(element);
        columns.push_back({index, lineEnd + "          <" + name + '>', field.Type});
        lineEnd = "</" + name + ">\r\n";
    }
    return columns;
}

// The element line of one column: the element names are checked by ProductColumns.
void AppendColumnLine(QByteArray& out, const TQuery& products, const TProductColumn& column, QByteArrayView point)
{
    AppendBytes(out, column.Lead);
    switch (column.Type) {
    case TFieldType::String:
    case TFieldType::WideString:
        AppendEscapedText(out, products, column.Index);
        break;
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
        AppendInteger(out, products.AsInteger(column.Index));
        break;
    default:
        AppendFixed(out, products.AsFloat(column.Index), 2, point);
        break;
    }
}

// How the product rows are read: the columns found once for the whole result.
struct TProductLayout {
    int Eaid = -1; // -1: the result has no eaid column
    int LookupNr = -1;
    int CustArt = -1;
    int VendorRow = -1; // the vendor row a product belongs to
    std::vector<TProductColumn> Columns;
    QByteArray End; // the last line's end and the product's end tag
};

// The product element of one product row (id, artnr, lookup and the further
// columns), appended; throws when a value cannot be read.
void AppendProduct(QByteArray& out, const TQuery& products, const TProductLayout& layout, QByteArrayView point)
{
    if (layout.LookupNr < 0 || layout.CustArt < 0)
        throw EDatabaseFieldError(QStringLiteral("The products have no column \"lookupnr\" or \"custart\""));
    AppendBytes(out, "        <product id=\"");
    if (layout.Eaid >= 0)
        AppendInteger(out, products.AsInteger(layout.Eaid));
    else
        AppendEscapedText(out, products, layout.LookupNr);
    AppendBytes(out, "\">\r\n          <artnr>");
    AppendEscapedText(out, products, layout.CustArt);
    AppendBytes(out, "</artnr>\r\n          <lookup>");
    AppendEscapedText(out, products, layout.LookupNr);
    for (const TProductColumn& column : layout.Columns)
        AppendColumnLine(out, products, column, point);
    AppendBytes(out, layout.End);
}

// Above this, what a vendor's products have made so far goes into the document:
// a vendor with many products does not grow the buffer with them.
constexpr qsizetype VendorTextLimit = 64 * 1024;

// The products of the vendor row vendorRow, appended: the rows of earlier vendor
// rows (those left out) are passed over. Rows that cannot be read are left out;
// a query that fails keeps what it gathered and gives no more.
void AppendProductsOf(TWinInetTransfer& transfer, QByteArray& out, std::unique_ptr<TQuery>& products,
                      const TProductLayout& layout, qint64 vendorRow, QByteArrayView point, qint64& written)
{
    try {
        for (; !products->Eof(); products->Next()) {
            const qint64 row = products->AsLargeInt(layout.VendorRow);
            if (row > vendorRow)
                return;
            if (row < vendorRow)
                continue;
            const qsizetype mark = out.size();
            try {
                AppendProduct(out, *products, layout, point);
                ++written;
            } catch (const EDatabaseReadError&) {
                out.truncate(mark); // this product is dropped; the next row follows
            }
            if (out.size() > VendorTextLimit) {
                transfer.WriteAnsi(out);
                out.truncate(0);
            }
        }
    } catch (const EDatabaseReadError&) {
        products.reset();
    }
}

// A vendor's start tag and its name, address and phone lines, all values read
// first: a vendor whose own values cannot be read is left out whole, like a
// product, and the document stays well-formed.
void AppendVendorLines(QByteArray& text, const TQuery& vendors, const QString& name)
{
    const qint32 id = vendors.AsInteger(QStringLiteral("ID"));
    const QString addr1 = vendors.AsString(QStringLiteral("addr1"));
    const QString addr2 = vendors.AsString(QStringLiteral("addr2"));
    const qint32 plz = vendors.AsInteger(QStringLiteral("plz"));
    const QString loc = vendors.AsString(QStringLiteral("loc"));
    const QString fax = vendors.AsString(QStringLiteral("fax"));
    const QString tel = vendors.AsString(QStringLiteral("tel"));
    AppendBytes(text, "    <vendor id=\"");
    AppendInteger(text, id);
    AppendBytes(text, "\">\r\n      <name>");
    AppendXmlEscapedAnsi(text, name);
    AppendBytes(text, "</name>\r\n      <addr1>");
    AppendXmlEscapedAnsi(text, addr1);
    AppendBytes(text, "</addr1>\r\n      <addr2>");
    AppendXmlEscapedAnsi(text, addr2);
    AppendBytes(text, "</addr2>\r\n      <plz>");
    AppendInteger(text, plz);
    AppendBytes(text, "</plz>\r\n      <loc>");
    AppendXmlEscapedAnsi(text, loc);
    AppendBytes(text, "</loc>\r\n      <fax>");
    AppendXmlEscapedAnsi(text, fax);
    AppendBytes(text, "</fax>\r\n      <tel>");
    AppendXmlEscapedAnsi(text, tel);
    AppendBytes(text, "</tel>\r\n");
}

} // namespace

void AppendEscapedText(QByteArray& out, const TQuery& query, int column)
{
    QByteArrayView bytes;
    if (query.AsUtf8Text(column, bytes))
        AppendXmlEscapedUtf8(out, bytes);
    else
        AppendXmlEscapedAnsi(out, query.AsString(column));
}

std::unique_ptr<TDbSession> CreateRunSession()
{
    const auto ticks =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const QString t = QString::number(ticks);
    return std::make_unique<TDbSession>(QStringLiteral("SessExtart") + t, QStringLiteral("ExtArt") + t, TempFolder());
}

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobExtart::TJobExtart(const TRunContext& context)
    : TJobDataUpload(QStringLiteral("TJobExtart"),
                     QCoreApplication::translate("TJobDataUpload", "Fremdartikel \u00fc"
                                                                   "bertragen..."),
                     context)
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

// The products of every vendor row come from one query, in the vendors' row
// order and, within a vendor row, in the row order of the products table:
// what a query per vendor ("... where vendor = :vendor") gave, without reading
// the products table once per vendor. The join key is what that query was
// given: the vendor's ID read as an integer, an empty one as 0. Only the row
// ids are sorted (LIMIT keeps that subquery whole, CROSS JOIN keeps it the
// outer loop); each product row is then read by its row id.
QString ExtartProductsQuery(const QString& table)
{
    const QString products = QuoteIdentifier(table);
    return QStringLiteral(
               "select p.*, k.vendor_row as nv_vendor_row from"
               " (select v.rowid as vendor_row, a.rowid as product_row from %1 as v join %2 as a"
               " on a.vendor = coalesce(cast(v.ID as integer), 0) order by vendor_row, product_row limit -1) as k"
               " cross join %2 as p on p.rowid = k.product_row")
        .arg(VendorsTable, products);
}

void TJobExtart::WriteRequest(TWinInetTransfer& transfer)
{
    const std::unique_ptr<TDbSession> session = CreateRunSession();
    TDatabase database(*session, QStringLiteral("Extart"));
    database.SetDirectory(CommonDataFolder(ModName()));
    database.Open();

    const QString table = Configuration().Ini().ReadString(QStringLiteral("mod.extart.config"),
                                                           QStringLiteral("tabname"), QStringLiteral("extart"));
    // The table name is a setting: quoted, so that it can only ever name a table.
    auto products = std::make_unique<TQuery>(database, ExtartProductsQuery(table));
    TQuery vendors(database, QStringLiteral("select *, rowid as nv_vendor_row from ") + VendorsTable);

    try {
        vendors.Open();
    } catch (const EDatabaseReadError& e) {
        // Sending an empty document would let the server report success for
        // data that never left the machine.
        throw EExtartSourceError(
            QStringLiteral(
                "Die Tabelle \"%1\" mit den Lieferanten der Fremdartikel kann nicht gelesen werden.\r\n\r\n(%2)")
                .arg(VendorsTable, e.Message()));
    }

    TProductLayout layout;
    try {
        products->Prepare();
        QByteArray lineEnd;
        layout.Columns = ProductColumns(*products, Configuration().Ini(), lineEnd);
        layout.End = lineEnd + "        </product>\r\n";
        layout.VendorRow = products->FieldCount() - 1;
        if (products->HasField(QStringLiteral("eaid")))
            layout.Eaid = products->FieldIndex(QStringLiteral("eaid"));
        if (products->HasField(QStringLiteral("lookupnr")))
            layout.LookupNr = products->FieldIndex(QStringLiteral("lookupnr"));
        if (products->HasField(QStringLiteral("custart")))
            layout.CustArt = products->FieldIndex(QStringLiteral("custart"));
        products->Open();
    } catch (const EDatabaseReadError&) {
        products.reset(); // every vendor is sent with empty products
    }
    // The user's decimal separator cannot change during the run.
    const QByteArray point = ToAnsi(UserDecimalPoint());
    const int vendorRowColumn = vendors.FieldCount() - 1; // the query's own last column

    WriteEnvelopeHeader(transfer, QStringLiteral("extart"));
    WriteLine(transfer, QStringLiteral("  <entries>"));
    QByteArray text;
    qint64 vendorsWritten = 0;
    qint64 productsWritten = 0;
    while (!vendors.Eof()) {
        // Unguarded: a vendors table without Name ends the run.
        const QString name = vendors.AsString(QStringLiteral("Name"));
        ReportTask(QCoreApplication::translate("TJobDataUpload", "Lese Lieferant: ") + name);
        bool readable = true;
        text.truncate(0); // keeps its memory for the next vendor
        try {
            AppendVendorLines(text, vendors, name);
        } catch (const EDatabaseReadError&) {
            readable = false;
        }
        if (readable) {
            AppendBytes(text, "      <products>\r\n");
            if (products)
                AppendProductsOf(transfer, text, products, layout, vendors.AsLargeInt(vendorRowColumn), point,
                                 productsWritten);
            AppendBytes(text, "      </products>\r\n    </vendor>\r\n");
            transfer.WriteAnsi(text);
            ++vendorsWritten;
        }
        vendors.Next();
    }
    // Nothing of a damaged database is sent.
    database.ConfirmWhole();
    WriteLine(transfer, QStringLiteral("  </entries>"));
    WriteEnvelopeFooter(transfer, QStringLiteral("extart"));
    SetDocumentCount(QStringLiteral("vendors"), vendorsWritten);
    SetDocumentCount(QStringLiteral("products"), productsWritten);
}

void RegisterJobExtart(TJobRepository& repository)
{
    repository.Register(TJobRegistration(1, QStringLiteral("extart"),
                                         QCoreApplication::translate("TJobRegistration", "Fremdartikel"),
                                         JobClassOf<TJobExtart>()));
}
