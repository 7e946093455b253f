#pragma once
#include "tools/sample/uSampleCatalogue.h"
#include <QString>

// cinfo.ini of the customer in its folder: Windows-1252, CR LF.
void WriteCustomerInfo(const QString& customerFolder, const TSampleCustomer& customer);

// The customer's order templates, customerFolder/templates/*.nvtmpl (UTF-8 XML).
// Their orderset elements name the article in each of the ways the offline
// application does: lookupcode, artnrh, vendor with ean1, or a key attribute.
void WriteTemplates(const QString& customerFolder, const TSampleCustomer& customer, const TSampleCatalogue& catalogue);

// The names (without extension) of the templates WriteTemplates writes for the customer.
QStringList TemplateNames(const TSampleCustomer& customer);
