#pragma once
#include "platform/uException.h"

// Failures of the database layer.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A database that cannot be used at all: a folder that does not exist, or a
// database file that cannot be opened, is not a database, is damaged or
// cannot be read, whether this shows when it is opened, attached or read.
// Unlike the read errors below it is never a normal state of the data.
class EDatabaseOpenError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Something a usable database does not hold or cannot give as asked: the
// jobs skip what it concerns.
class EDatabaseReadError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A statement that cannot be prepared, bound or stepped (a missing table, say).
class EDatabaseQueryError : public EDatabaseReadError {
public:
    using EDatabaseReadError::EDatabaseReadError;
};

// A result without a column of the asked name.
class EDatabaseFieldError : public EDatabaseReadError {
public:
    using EDatabaseReadError::EDatabaseReadError;
};

// A value that cannot be read as the asked type ("abc" as an integer).
class EDatabaseValueError : public EDatabaseReadError {
public:
    using EDatabaseReadError::EDatabaseReadError;
};

// True for an SQLite result code that means the file itself cannot be read
// (damaged, not a database, an I/O error, locked for too long), as opposed
// to a statement that does not fit the data.
bool IsBrokenDatabaseCode(int resultCode);
