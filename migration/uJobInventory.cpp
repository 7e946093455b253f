#include "migration/uJobInventory.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "migration/uJobExtart.h"
#include "platform/database/uDatabase.h"
#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include <QCoreApplication>
#include <memory>

namespace {

// An inventory whose own values cannot be read; it ends the run.
class EInventoryReadError : public Exception {
public:
    using Exception::Exception;
};

void Append(QByteArray& out, const char* ascii)
{
    out.append(ascii);
}

// One text element: open tag, escaped value, close tag and CR LF.
void AppendText(QByteArray& out, const char* open, const QString& value, const char* close)
{
    out.append(open);
    AppendXmlEscapedAnsi(out, value);
    out.append(close);
}

// The same for a text column of the current row.
void AppendColumn(QByteArray& out, const char* open, const TQuery& query, int column, const char* close)
{
    out.append(open);
    AppendEscapedText(out, query, column);
    out.append(close);
}

void AppendInt(QByteArray& out, const char* open, qint32 value, const char* close)
{
    out.append(open);
    AppendInteger(out, value);
    out.append(close);
}

void AppendDotted(QByteArray& out, const char* open, double value, const char* close)
{
    out.append(open);
    AppendFixed(out, value, 2, ".");
    out.append(close);
}

// The columns of an article line, looked up once per customer. Complete is
// false when one is missing: then no line can be read.
struct TArticleColumns {
    explicit TArticleColumns(const TQuery& q)
    {
        try {
            OwnArt = q.FieldIndex(QStringLiteral("inv_ownart"));
            CustArt = q.FieldIndex(QStringLiteral("inv_custart"));
            ArtNrH = q.FieldIndex(QStringLiteral("artnrh"));
            Quantity = q.FieldIndex(QStringLiteral("inv_quant"));
            Name = q.FieldIndex(QStringLiteral("name"));
            Group = q.FieldIndex(QStringLiteral("group"));
            VendName = q.FieldIndex(QStringLiteral("vendname"));
            Lookup = q.FieldIndex(QStringLiteral("inv_lookupnr"));
            AGroup = q.FieldIndex(QStringLiteral("cstr"));
            Contents = q.FieldIndex(QStringLiteral("unit_b"));
            Vendor = q.FieldIndex(QStringLiteral("inv_vendor"));
            Location = q.FieldIndex(QStringLiteral("location"));
            Rating = q.FieldIndex(QStringLiteral("inv_rating"));
            Price = q.FieldIndex(QStringLiteral("price"));
            Complete = true;
        } catch (const EDatabaseFieldError&) {
        }
    }
    bool Complete = false;
    int OwnArt = 0, CustArt = 0, ArtNrH = 0, Quantity = 0, Name = 0, Group = 0, VendName = 0, Lookup = 0, AGroup = 0,
        Contents = 0, Vendor = 0, Location = 0, Rating = 0, Price = 0;
};

// The set element of one article line, appended; throws when a value cannot be read.
void AppendSet(QByteArray& out, const TQuery& a, const TArticleColumns& c)
{
    const bool foreign = a.AsInteger(c.OwnArt) == -1;
    Append(out, "        <set>\r\n");
    Append(out, foreign ? "          <foreign>true</foreign>\r\n" : "          <foreign>false</foreign>\r\n");
    AppendColumn(out, "          <extartnr>", a, foreign ? c.CustArt : c.ArtNrH, "</extartnr>\r\n");
    AppendDotted(out, "          <quantity>", a.AsFloat(c.Quantity), "</quantity>\r\n");
    AppendColumn(out, "          <name>", a, c.Name, "</name>\r\n");
    AppendColumn(out, "          <group>", a, c.Group, "</group>\r\n");
    AppendColumn(out, "          <vendname>", a, c.VendName, "</vendname>\r\n");
    AppendColumn(out, "          <lookup>", a, c.Lookup, "</lookup>\r\n");
    AppendColumn(out, "          <agroup>", a, c.AGroup, "</agroup>\r\n");
    AppendColumn(out, "          <contents>", a, c.Contents, "</contents>\r\n");
    AppendInt(out, "          <vendor>", a.AsInteger(c.Vendor), "</vendor>\r\n");
    AppendInt(out, "          <location>", a.AsInteger(c.Location), "</location>\r\n");
    AppendInt(out, "          <rating>", a.AsInteger(c.Rating), "</rating>\r\n");
    AppendDotted(out, "          <price>", a.AsFloat(c.Price), "</price>\r\n");
    Append(out, "        </set>\r\n");
}

// The sets of one inventory, appended to the record. Lines that cannot be
// read are left out and counted; a query that fails keeps what it gathered.
void AppendSets(QByteArray& record, TQuery& articles, const TArticleColumns& columns, qint32 inventoryId, int& leftOut)
{
    try {
        articles.Close();
        articles.SetParamInteger(QStringLiteral("rec"), inventoryId);
        for (articles.Open(); !articles.Eof(); articles.Next()) {
            const qsizetype mark = record.size();
            try {
                if (!columns.Complete)
                    throw EDatabaseFieldError(QStringLiteral("A column of the article lines is missing"));
                AppendSet(record, articles, columns);
            } catch (const EDatabaseReadError&) {
                record.truncate(mark);
                ++leftOut;
            }
        }
    } catch (const EDatabaseReadError&) {
        // The lines gathered so far stay.
    }
}

QString LeftOutWarning(const QString& cid, const char* table, int count)
{
    return QCoreApplication::translate(
               "TJobDataUpload",
               "Kunde %1: %2 Zeile(n) der Tabelle \"%3\" ausgelassen, weil ein Wert nicht gelesen werden kann.")
        .arg(cid)
        .arg(count)
        .arg(QLatin1String(table));
}

} // namespace

QString InventoryArticleQuery(const QString& commonDataFolder)
{
    // The folder goes in as a quoted table name (quotes doubled); the database
    // layer attaches that folder's database read-only.
    return QStringLiteral("select *, ea.Name as vendname from inventoryRecord2 left join ") +
           QuoteIdentifier(commonDataFolder + QStringLiteral("/extvend")) +
           QStringLiteral(" as ea on ea.ID = inventoryRecord2.inv_vendor where inventory = :rec");
}

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobInventory::TJobInventory()
    : TJobDataUpload(QStringLiteral("TJobInventory"), QCoreApplication::translate("TJobDataUpload", "Inventar \u00fc"
                                                                                                    "bertragen..."))
{
}

void TJobInventory::OpenCustomer(TDatabase& database, const QString& cid)
{
    database.Close();
    database.SetDirectory(CustomerFolder(ModName(), cid));
    database.Open();
}

void TJobInventory::WriteStorageLocations(TWinInetTransfer& transfer, TDatabase& database, const QString& cid)
{
    TQuery locations(database, QStringLiteral("select * from storageLocation"));
    // A row that cannot be read ends this customer's storage locations; the
    // rows from there on are only counted. The next customer follows.
    int leftOut = 0;
    try {
        QByteArray line;
        for (locations.Open(); !locations.Eof(); locations.Next()) {
            if (leftOut > 0) {
                ++leftOut;
                continue;
            }
            line.truncate(0);
            try {
                const qint32 id = locations.AsInteger(QStringLiteral("id"));
                const QString name = locations.AsString(QStringLiteral("name"));
                AppendInt(line, "    <storloc id=\"", id, "\" cid=\"");
                AppendXmlEscapedAnsi(line, cid);
                AppendText(line, "\">", name, "</storloc>\r\n");
            } catch (const EDatabaseReadError&) {
                ++leftOut;
                continue;
            }
            transfer.WriteAnsi(line);
        }
    } catch (const EDatabaseReadError&) {
        // A table that cannot be read: nothing is counted.
    }
    if (leftOut > 0)
        ReportWarning(LeftOutWarning(cid, "storageLocation", leftOut));
}

void TJobInventory::WriteInventories(TWinInetTransfer& transfer, TDatabase& database, const QString& cid)
{
    std::unique_ptr<TQuery> inventories;
    std::unique_ptr<TQuery> articles;
    try {
        inventories = std::make_unique<TQuery>(database, QStringLiteral("select * from inventories"));
        inventories->Open();
        articles = std::make_unique<TQuery>(database, InventoryArticleQuery(CommonDataFolder(ModName())));
        articles->Prepare();
    } catch (const EDatabaseReadError&) {
        return; // nothing of this customer is written
    }
    const TArticleColumns columns(*articles);
    int leftOut = 0;
    QByteArray record;
    // The inventory's own values are not guarded: a record that cannot be read ends the run.
    for (; !inventories->Eof(); inventories->Next()) {
        record.truncate(0); // keeps its memory for the next record
        qint32 id = 0;
        try {
            id = inventories->AsInteger(QStringLiteral("id"));
            const QString name = inventories->AsString(QStringLiteral("name"));
            const QString stamp =
                inventories->AsDateTime(QStringLiteral("dstmp")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const bool locked = inventories->AsBoolean(QStringLiteral("invlocked"));
            AppendInt(record, "    <record id=\"", id, "\" cid=\"");
            AppendXmlEscapedAnsi(record, cid);
            Append(record, "\">\r\n");
            AppendText(record, "      <name>", name, "</name>\r\n");
            AppendText(record, "      <stamp>", stamp, "</stamp>\r\n");
            Append(record, locked ? "      <locked>true</locked>\r\n" : "      <locked>false</locked>\r\n");
        } catch (const EDatabaseReadError& e) {
            throw EInventoryReadError(QStringLiteral("Customer %1: %2").arg(cid, e.Message()));
        }
        Append(record, "      <sets>\r\n");
        AppendSets(record, *articles, columns, id, leftOut);
        Append(record, "      </sets>\r\n");
        Append(record, "    </record>\r\n");
        transfer.WriteAnsi(record);
    }
    if (leftOut > 0)
        ReportWarning(LeftOutWarning(cid, "inventoryRecord2", leftOut));
}

void TJobInventory::WriteRequest(TWinInetTransfer& transfer)
{
    const std::unique_ptr<TDbSession> session = CreateRunSession();
    TDatabase database(*session, QStringLiteral("Inventory"));

    WriteEnvelopeHeader(transfer, QStringLiteral("inventory"));
    WriteLine(transfer, QStringLiteral("  <storlocs>"));
    for (const QString& cid : Customers()) {
        ReportTask(QCoreApplication::translate("TJobDataUpload", "Lagerorte f\u00fcr Kunde: ") + cid);
        OpenCustomer(database, cid);
        WriteStorageLocations(transfer, database, cid);
    }
    WriteLine(transfer, QStringLiteral("  </storlocs>"));
    WriteLine(transfer, QStringLiteral("  <inventory_records>"));
    for (const QString& cid : Customers()) {
        ReportTask(QCoreApplication::translate("TJobDataUpload", "Inventare f\u00fcr Kunde: ") + cid);
        OpenCustomer(database, cid);
        WriteInventories(transfer, database, cid);
    }
    WriteLine(transfer, QStringLiteral("  </inventory_records>"));
    WriteEnvelopeFooter(transfer, QStringLiteral("inventory"), true);
}

void RegisterJobInventory()
{
    JobRepository().Register(TJobRegistration(60, QStringLiteral("inventory"),
                                              QCoreApplication::translate("TJobRegistration", "Inventar"),
                                              JobClassOf<TJobInventory>()));
}
