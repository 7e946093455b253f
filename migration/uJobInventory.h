#pragma once
#include "migration/uJobDataUpload.h"

class TDatabase;
class TSpoolFile;
class TQuery;

// Uploads the storage locations and inventories of the ticked customers from
// their customer databases; vendor names come from the common data's "extvend".
class TJobInventory : public TJobDataUpload {
public:
    explicit TJobInventory(const TRunContext& context);

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;

private:
    // What the document holds so far, for the run report.
    struct TWritten {
        qint64 StorageLocations = 0;
        qint64 Inventories = 0;
        qint64 ArticleLines = 0;
    };
    void WriteStorageLocations(TWinInetTransfer& transfer, TDatabase& database, const QString& cid, TWritten& written);
    // The customer's inventory records, put aside in out; answers how many
    // article lines were left out.
    int WriteInventories(TSpoolFile& out, TDatabase& database, const QString& cid, TWritten& written);
    // Points the database at the customer's folder and opens it; errors escape.
    void OpenCustomer(TDatabase& database, const QString& cid);
};

// The inventories of a customer, each with its article lines, joined with the
// vendors of the common data folder.
QString InventoryQuery(const QString& commonDataFolder);

class TJobRepository;
// Registers the kind "Inventar" (order 60, module key "inventory").
void RegisterJobInventory(TJobRepository& repository);
