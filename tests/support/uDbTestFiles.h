#pragma once
#include <QString>

// Writes a real SQLite database: runs the script against folder/nivora.db,
// creating folder and file when they are missing. Fails the test on an error.
void CreateDatabase(const QString& folder, const QString& script);
