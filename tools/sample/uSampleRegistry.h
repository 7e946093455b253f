#pragma once
#include "tools/sample/uSampleCatalogue.h"
#include <QString>

// The text of a Wine user.reg ("WINE REGISTRY Version 2") holding the offline
// application's values under Software\Corvent\Nivora\<modname>: Prefs with
// ComPort (dword) and, for each customer known only from the registry,
// CID\<cid> with CName.
QString WineUserRegText(const QString& modname, int comPort, const TSampleCatalogue& catalogue);

// A string as Wine writes it between double quotes.
QString WineEscaped(const QString& text);
