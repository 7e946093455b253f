#pragma once
#include "tools/sample/uSampleCatalogue.h"
#include <QString>

// folder/nivora.db of the common data folder: the vendors (extvend) and their
// products (extart), with columns of several types, some of which the
// foreign-articles upload leaves out.
void WriteCommonDatabase(const QString& folder, const TSampleCatalogue& catalogue);

// customerFolder/nivora.db: storage locations, inventories and their article
// lines (inventoryRecord2), foreign ones pointing at vendors of extvend.
void WriteCustomerDatabase(const QString& customerFolder, const TSampleCustomer& customer,
                           const TSampleCatalogue& catalogue);

// What WriteCustomerDatabase writes for a customer, for checks.
int StorageLocationCount(const TSampleCustomer& customer);
int InventoryCount(const TSampleCustomer& customer, const TSampleCatalogue& catalogue);
int ArticleLinesPerInventory(const TSampleCatalogue& catalogue);
