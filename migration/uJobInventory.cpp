#include "uJobInventory.h"
#include "uCidEnumerator.h"
#include "uDatabase.h"
#include "uDbQuery.h"
#include "uDbTableRef.h"
#include "uJobExtart.h"
#include "uJobRegistration.h"
#include "uTools.h"
#include <memory>

namespace {

// Lines 16 to 30 of one article line; throws when a value cannot be read.
QString SetText(const TQuery& articles)
{
    const bool foreign = articles.AsInteger(QStringLiteral("inv_ownart")) == -1;
    const QString number = articles.AsString(foreign ? QStringLiteral("inv_custart") : QStringLiteral("artnrh"));
    QString text = QStringLiteral("        <set>\r\n");
    text += foreign ? QStringLiteral("          <foreign>true</foreign>\r\n") : QStringLiteral("          <foreign>false</foreign>\r\n");
    text += FormatPlain("          <extartnr>%s</extartnr>\r\n", {XmlEscape(number)});
    text += FormatWithDot("          <quantity>%.2f</quantity>\r\n", {articles.AsFloat(QStringLiteral("inv_quant"))});
    text += FormatPlain("          <name>%s</name>\r\n", {XmlEscape(articles.AsString(QStringLiteral("name")))});
    text += FormatPlain("          <group>%s</group>\r\n", {XmlEscape(articles.AsString(QStringLiteral("group")))});
    text += FormatPlain("          <vendname>%s</vendname>\r\n", {XmlEscape(articles.AsString(QStringLiteral("vendname")))});
    text += FormatPlain("          <lookup>%s</lookup>\r\n", {XmlEscape(articles.AsString(QStringLiteral("inv_lookupnr")))});
    text += FormatPlain("          <agroup>%s</agroup>\r\n", {XmlEscape(articles.AsString(QStringLiteral("cstr")))});
    text += FormatPlain("          <contents>%s</contents>\r\n", {XmlEscape(articles.AsString(QStringLiteral("unit_b")))});
    text += FormatPlain("          <vendor>%d</vendor>\r\n", {articles.AsInteger(QStringLiteral("inv_vendor"))});
    text += FormatPlain("          <location>%d</location>\r\n", {articles.AsInteger(QStringLiteral("location"))});
    text += FormatPlain("          <rating>%d</rating>\r\n", {articles.AsInteger(QStringLiteral("inv_rating"))});
    text += FormatWithDot("          <price>%.2f</price>\r\n", {articles.AsFloat(QStringLiteral("price"))});
    text += QStringLiteral("        </set>\r\n");
    return text;
}

// The sets of one inventory. Lines that cannot be read are left out; a query
// that fails keeps what it gathered so far.
QString GatherSets(TQuery& articles, qint32 inventoryId)
{
    QString sets;
    try {
        articles.Close();
        articles.SetParamInteger(QStringLiteral("rec"), inventoryId);
        articles.Open();
        while (!articles.Eof()) {
            try {
                sets += SetText(articles);
            } catch (const EDatabaseReadError&) {
                // This line is dropped; the next one follows.
            }
            articles.Next();
        }
    } catch (const EDatabaseReadError&) {
        // The lines gathered so far stay.
    }
    return sets;
}

} // namespace

QString InventoryArticleQuery(const QString& commonDataFolder)
{
    // The folder goes in as a quoted table name (quotes doubled); the database
    // layer attaches that folder's database read-only.
    return QStringLiteral("select *, ea.Name as vendname from inventoryRecord2 left join ")
        + QuoteIdentifier(commonDataFolder + QStringLiteral("/extvend"))
        + QStringLiteral(" as ea on ea.ID = inventoryRecord2.inv_vendor where inventory = :rec");
}

TJobInventory::TJobInventory() : TJobDataUpload(QStringLiteral("TJobInventory"), QStringLiteral("Inventar \u00fcbertragen..."))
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
    try {
        for (locations.Open(); !locations.Eof(); locations.Next()) {
            const qint32 id = locations.AsInteger(QStringLiteral("id"));
            const QString name = locations.AsString(QStringLiteral("name"));
            transfer.WriteText(FormatPlain("    <storloc id=\"%d\" cid=\"%s\">%s</storloc>\r\n", {id, XmlEscape(cid), XmlEscape(name)}));
        }
    } catch (const EDatabaseReadError&) {
        // Only this customer's storage locations end here; the next customer follows.
    }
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
    // The inventory's own values are not guarded: a record that cannot be read ends the run.
    for (; !inventories->Eof(); inventories->Next()) {
        const qint32 id = inventories->AsInteger(QStringLiteral("id"));
        QString record = FormatPlain("    <record id=\"%d\" cid=\"%s\">\r\n", {id, XmlEscape(cid)});
        record += FormatPlain("      <name>%s</name>\r\n", {XmlEscape(inventories->AsString(QStringLiteral("name")))});
        const QString stamp = inventories->AsDateTime(QStringLiteral("dstmp")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        record += FormatPlain("      <stamp>%s</stamp>\r\n", {XmlEscape(stamp)});
        record += FormatPlain("      <locked>%s</locked>\r\n",
                              {inventories->AsBoolean(QStringLiteral("invlocked")) ? "true" : "false"});
        record += QStringLiteral("      <sets>\r\n");
        record += GatherSets(*articles, id);
        record += QStringLiteral("      </sets>\r\n");
        record += QStringLiteral("    </record>\r\n");
        transfer.WriteText(record);
    }
}

void TJobInventory::WriteRequest(TWinInetTransfer& transfer)
{
    const std::unique_ptr<TDbSession> session = CreateRunSession();
    TDatabase database(*session, QStringLiteral("Inventory"));

    WriteEnvelopeHeader(transfer, QStringLiteral("inventory"));
    WriteLine(transfer, QStringLiteral("  <storlocs>"));
    for (const QString& cid : Customers()) {
        ReportTask(QStringLiteral("Lagerorte f\u00fcr Kunde: ") + cid);
        OpenCustomer(database, cid);
        WriteStorageLocations(transfer, database, cid);
    }
    WriteLine(transfer, QStringLiteral("  </storlocs>"));
    WriteLine(transfer, QStringLiteral("  <inventory_records>"));
    for (const QString& cid : Customers()) {
        ReportTask(QStringLiteral("Inventare f\u00fcr Kunde: ") + cid);
        OpenCustomer(database, cid);
        WriteInventories(transfer, database, cid);
    }
    WriteLine(transfer, QStringLiteral("  </inventory_records>"));
    WriteEnvelopeFooter(transfer, QStringLiteral("inventory"), true);
}

void RegisterJobInventory()
{
    JobRepository().Register(
        TJobRegistration(60, QStringLiteral("inventory"), QStringLiteral("Inventar"), JobClassOf<TJobInventory>()));
}
