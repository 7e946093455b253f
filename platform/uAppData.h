#pragma once
#include <QString>

// The Wine prefix: WINEPREFIX when set and not empty, else ~/.wine.
QString WinePrefix();
// The user's application-data folder (CSIDL_APPDATA): APPDATA when set and not
// empty, else the Wine prefix's roaming folder when it exists, else XDG data home.
QString AppDataFolder();
