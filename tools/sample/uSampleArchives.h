#pragma once
#include "tools/sample/uSampleCatalogue.h"
#include <QString>
#include <QStringList>

// The order archives of the customer, customerFolder/de_orders.hs2 and
// fr_orders.hs2: zip archives, one XML order file per entry, entry names in
// code page 850 without the UTF-8 flag.
void WriteOrderArchives(const QString& customerFolder, const TSampleCustomer& customer,
                        const TSampleCatalogue& catalogue);

// The entry names (as text) of the archive of a language ("de" or "fr").
QStringList OrderEntryNames(const TSampleCustomer& customer, const TSampleCatalogue& catalogue,
                            const QString& language);
