#include "migration/uJobInventory.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "migration/uJobExtart.h"
#include "platform/database/uDatabase.h"
#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include "platform/uCountedText.h"
#include "platform/uSpoolFile.h"
#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An inventory whose own values cannot be read; it ends the run.
class EInventoryReadError : public Exception {
public:
    using Exception::Exception;
};

void Append(QByteArray& out, const char* ascii)
{
    AppendBytes(out, ascii);
}

// One text element: open tag, escaped value, close tag and CR LF.
void AppendText(QByteArray& out, const char* open, const QString& value, const char* close)
{
    AppendBytes(out, open);
    AppendXmlEscapedAnsi(out, value);
    AppendBytes(out, close);
}

void AppendInt(QByteArray& out, const char* open, qint32 value, const char* close)
{
    AppendBytes(out, open);
    AppendInteger(out, value);
    AppendBytes(out, close);
}

// The first column named name at or after from; -1 when there is none.
int ColumnFrom(const TQuery& q, QLatin1String name, int from)
{
    for (int i = from; i < q.FieldCount(); ++i)
        if (q.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Where the columns of the inventory join are, looked up once per customer:
// the inventory's own before the marker column, an article line's after it.
// A column missing from the inventory ends the run at its first row; one
// missing from the article lines leaves every line out.
struct TInventoryLayout {
    explicit TInventoryLayout(const TQuery& q)
    {
        Row = ColumnFrom(q, QLatin1String("nv_inventory_row"), 0);
        LineOf = ColumnFrom(q, QLatin1String("nv_line_of"), Row + 1);
        const auto own = [&](const char* name) {
            const int column = ColumnFrom(q, QLatin1String(name), Row + 1);
            return column >= 0 && column < LineOf ? column : -1;
        };
        Id = own("id");
        Name = own("name");
        Stamp = own("dstmp");
        Locked = own("invlocked");
        const auto line = [&](const char* name) { return ColumnFrom(q, QLatin1String(name), LineOf + 1); };
        OwnArt = line("inv_ownart");
        CustArt = line("inv_custart");
        ArtNrH = line("artnrh");
        Quantity = line("inv_quant");
        LineName = line("name");
        Group = line("group");
        VendName = line("vendname");
        Lookup = line("inv_lookupnr");
        AGroup = line("cstr");
        Contents = line("unit_b");
        Vendor = line("inv_vendor");
        Location = line("location");
        Rating = line("inv_rating");
        Price = line("price");
        LinesComplete = std::min({OwnArt, CustArt, ArtNrH, Quantity, LineName, Group, VendName, Lookup, AGroup,
                                  Contents, Vendor, Location, Rating, Price}) >= 0;
    }
    int Row, LineOf;
    int Id, Name, Stamp, Locked;
    int OwnArt, CustArt, ArtNrH, Quantity, LineName, Group, VendName, Lookup, AGroup, Contents, Vendor, Location,
        Rating, Price;
    bool LinesComplete;
};

// The column, or the error a lookup by name gives for a column that is not there.
int Present(const TQuery& q, int column, const char* name)
{
    if (column < 0)
        throw EDatabaseFieldError(QStringLiteral("The result of \"%1\" has no column \"%2\"").arg(q.Sql(), name));
    return column;
}

// The set element of the current article line, appended; throws when a value cannot be read.
void AppendSet(QByteArray& out, const TQuery& a, const TInventoryLayout& c)
{
    if (!c.LinesComplete)
        throw EDatabaseFieldError(QStringLiteral("A column of the article lines is missing"));
    const bool foreign = a.AsInteger(c.OwnArt) == -1;
    // Each piece of markup ends one line and starts the next.
    Append(out, foreign ? "        <set>\r\n          <foreign>true</foreign>\r\n          <extartnr>"
                        : "        <set>\r\n          <foreign>false</foreign>\r\n          <extartnr>");
    AppendEscapedText(out, a, foreign ? c.CustArt : c.ArtNrH);
    Append(out, "</extartnr>\r\n          <quantity>");
    AppendFixed(out, a.AsFloat(c.Quantity), 2, ".");
    Append(out, "</quantity>\r\n          <name>");
    AppendEscapedText(out, a, c.LineName);
    Append(out, "</name>\r\n          <group>");
    AppendEscapedText(out, a, c.Group);
    Append(out, "</group>\r\n          <vendname>");
    AppendEscapedText(out, a, c.VendName);
    Append(out, "</vendname>\r\n          <lookup>");
    AppendEscapedText(out, a, c.Lookup);
    Append(out, "</lookup>\r\n          <agroup>");
    AppendEscapedText(out, a, c.AGroup);
    Append(out, "</agroup>\r\n          <contents>");
    AppendEscapedText(out, a, c.Contents);
    Append(out, "</contents>\r\n          <vendor>");
    AppendInteger(out, a.AsInteger(c.Vendor));
    Append(out, "</vendor>\r\n          <location>");
    AppendInteger(out, a.AsInteger(c.Location));
    Append(out, "</location>\r\n          <rating>");
    AppendInteger(out, a.AsInteger(c.Rating));
    Append(out, "</rating>\r\n          <price>");
    AppendFixed(out, a.AsFloat(c.Price), 2, ".");
    Append(out, "</price>\r\n        </set>\r\n");
}

// The record's start: its id, customer, name, stamp and lock.
void AppendRecordHead(QByteArray& record, const TQuery& q, const TInventoryLayout& c, const QString& cid)
{
    const qint32 id = q.AsInteger(Present(q, c.Id, "id"));
    const QString name = q.AsString(Present(q, c.Name, "name"));
    const QString stamp = q.AsDateTime(Present(q, c.Stamp, "dstmp")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool locked = q.AsBoolean(Present(q, c.Locked, "invlocked"));
    AppendInt(record, "    <record id=\"", id, "\" cid=\"");
    AppendXmlEscapedAnsiAttribute(record, cid);
    Append(record, "\">\r\n");
    AppendText(record, "      <name>", name, "</name>\r\n");
    AppendText(record, "      <stamp>", stamp, "</stamp>\r\n");
    Append(record, locked ? "      <locked>true</locked>\r\n" : "      <locked>false</locked>\r\n");
    Append(record, "      <sets>\r\n");
}

void AppendRecordTail(QByteArray& record)
{
    Append(record, "      </sets>\r\n");
    Append(record, "    </record>\r\n");
}

QString LeftOutWarning(const QString& cid, const char* table, int count)
{
    return CountedText("TJobDataUpload",
                       QT_TRANSLATE_N_NOOP("TJobDataUpload", "Kunde %1: %n Zeile der Tabelle \"%2\" ausgelassen, "
                                                             "weil ein Wert nicht gelesen werden kann."),
                       QT_TRANSLATE_N_NOOP("TJobDataUpload", "Kunde %1: %n Zeilen der Tabelle \"%2\" ausgelassen, "
                                                             "weil ein Wert nicht gelesen werden kann."),
                       count)
        .arg(cid, QLatin1String(table));
}

} // namespace

QString InventoryQuery(const QString& commonDataFolder)
{
    // One ordered join for all inventories of a customer: each inventory row
    // (in table order) followed by its article lines (in theirs). SQLite finds
    // a customer's lines through an index of its own in memory, so the cost
    // grows with the lines, not with lines times inventories. The folder goes
    // in as a quoted table name (quotes doubled); the database layer attaches
    // that folder's database read-only.
    return QStringLiteral("select inventories.rowid as nv_inventory_row, inventories.*,"
                          " inventoryRecord2.inventory as nv_line_of, inventoryRecord2.*, ea.*, ea.Name as vendname"
                          " from inventories left join inventoryRecord2 on inventoryRecord2.inventory = inventories.id"
                          " left join ") +
           QuoteIdentifier(commonDataFolder + QStringLiteral("/extvend")) +
           QStringLiteral(" as ea on ea.ID = inventoryRecord2.inv_vendor"
                          " order by inventories.rowid, inventoryRecord2.rowid");
}

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobInventory::TJobInventory(const TRunContext& context)
    : TJobDataUpload(QStringLiteral("TJobInventory"),
                     QCoreApplication::translate("TJobDataUpload", "Inventar \u00fc"
                                                                   "bertragen..."),
                     context)
{
}

void TJobInventory::OpenCustomer(TDatabase& database, const QString& cid)
{
    database.Close();
    database.SetDirectory(CustomerFolder(ModName(), cid));
    database.Open();
}

void TJobInventory::WriteStorageLocations(TWinInetTransfer& transfer, TDatabase& database, const QString& cid,
                                          TWritten& written)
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
                AppendXmlEscapedAnsiAttribute(line, cid);
                AppendText(line, "\">", name, "</storloc>\r\n");
            } catch (const EDatabaseReadError&) {
                ++leftOut;
                continue;
            }
            transfer.WriteAnsi(line);
            ++written.StorageLocations;
        }
    } catch (const EDatabaseReadError&) {
        // A table that cannot be read: nothing is counted.
    }
    if (leftOut > 0)
        ReportWarning(LeftOutWarning(cid, "storageLocation", leftOut));
}

int TJobInventory::WriteInventories(TSpoolFile& out, TDatabase& database, const QString& cid, TWritten& written)
{
    std::unique_ptr<TQuery> rows;
    try {
        rows = std::make_unique<TQuery>(database, InventoryQuery(CommonDataFolder(ModName())));
        rows->Open();
    } catch (const EDatabaseReadError&) {
        return 0; // nothing of this customer is written
    }
    const TInventoryLayout layout(*rows);
    int leftOut = 0;
    QByteArray record;
    qint64 current = 0;
    bool open = false; // a record is begun in record
    try {
        for (; !rows->Eof(); rows->Next()) {
            const qint64 row = rows->AsLargeInt(layout.Row);
            if (!open || row != current) {
                if (open) {
                    AppendRecordTail(record);
                    out.Append(record);
                    ++written.Inventories;
                }
                record.truncate(0); // keeps its memory for the next record
                // The inventory's own values are not guarded: a record that cannot be read ends the run.
                try {
                    AppendRecordHead(record, *rows, layout, cid);
                } catch (const EDatabaseReadError& e) {
                    throw EInventoryReadError(QStringLiteral("Customer %1: %2").arg(cid, e.Message()));
                }
                current = row;
                open = true;
            }
            if (rows->IsNull(layout.LineOf))
                continue; // an inventory without lines
            const qsizetype mark = record.size();
            try {
                AppendSet(record, *rows, layout);
                ++written.ArticleLines;
            } catch (const EDatabaseReadError&) {
                record.truncate(mark);
                ++leftOut;
            }
        }
    } catch (const EDatabaseReadError&) {
        // A query that fails keeps what it gathered.
    }
    if (open) {
        AppendRecordTail(record);
        out.Append(record);
        ++written.Inventories;
    }
    return leftOut;
}

void TJobInventory::WriteRequest(TWinInetTransfer& transfer)
{
    const std::unique_ptr<TDbSession> session = CreateRunSession();
    TDatabase database(*session, QStringLiteral("Inventory"));

    // Each customer's database is opened once: its inventories are put aside
    // while its storage locations are written, and follow once all of those
    // are in. Their progress and warnings come when they go into the document.
    struct TPutAside {
        qint64 From = 0, To = 0;
        int LeftOut = 0;
    };
    TSpoolFile inventories(QStringLiteral("nvinv"));
    std::vector<TPutAside> putAside;
    putAside.reserve(size_t(Customers().size()));
    TWritten written;
    WriteEnvelopeHeader(transfer, QStringLiteral("inventory"));
    WriteLine(transfer, QStringLiteral("  <storlocs>"));
    for (const QString& cid : Customers()) {
        ReportCustomerTask(QCoreApplication::translate("TJobDataUpload", "Lagerorte f\u00fcr Kunde: ") + cid, cid);
        OpenCustomer(database, cid);
        WriteStorageLocations(transfer, database, cid, written);
        TPutAside segment;
        segment.From = inventories.Size();
        segment.LeftOut = WriteInventories(inventories, database, cid, written);
        segment.To = inventories.Size();
        putAside.push_back(segment);
    }
    database.Close();
    // Nothing of a damaged database is sent.
    database.ConfirmWhole();
    WriteLine(transfer, QStringLiteral("  </storlocs>"));
    WriteLine(transfer, QStringLiteral("  <inventory_records>"));
    for (qsizetype i = 0; i < Customers().size(); ++i) {
        const QString& cid = Customers()[i];
        const TPutAside& segment = putAside[size_t(i)];
        ReportCustomerTask(QCoreApplication::translate("TJobDataUpload", "Inventare f\u00fcr Kunde: ") + cid, cid);
        inventories.Read(segment.From, segment.To, [&](QByteArrayView piece) { transfer.WriteAnsi(piece); });
        if (segment.LeftOut > 0)
            ReportWarning(LeftOutWarning(cid, "inventoryRecord2", segment.LeftOut));
    }
    WriteLine(transfer, QStringLiteral("  </inventory_records>"));
    WriteEnvelopeFooter(transfer, QStringLiteral("inventory"), true);
    SetDocumentCount(QStringLiteral("storageLocations"), written.StorageLocations);
    SetDocumentCount(QStringLiteral("inventories"), written.Inventories);
    SetDocumentCount(QStringLiteral("articleLines"), written.ArticleLines);
}

void RegisterJobInventory(TJobRepository& repository)
{
    repository.Register(TJobRegistration(60, QStringLiteral("inventory"),
                                         QCoreApplication::translate("TJobRegistration", "Inventar"),
                                         JobClassOf<TJobInventory>()));
}
