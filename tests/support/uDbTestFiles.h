#pragma once
#include <QString>

// Writes a real SQLite database: runs the script against folder/nivora.db,
// creating folder and file when they are missing. Fails the test on an error.
void CreateDatabase(const QString& folder, const QString& script);

// Adds a table of about `bytes` to folder's database and overwrites one of its
// pages in the middle with garbage: damage that only a check of every page
// finds, as no query of the program reads that table.
void AddDamagedBulk(const QString& folder, qint64 bytes);
