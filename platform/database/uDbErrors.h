#pragma once
#include "uException.h"

// Failures of the database layer.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A database folder that does not exist, or a database file that is not a
// database or is damaged.
class EDatabaseOpenError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A statement that cannot be prepared, bound or stepped (a missing table, say).
class EDatabaseQueryError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A result without a column of the asked name.
class EDatabaseFieldError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A value that cannot be read as the asked type ("abc" as an integer).
class EDatabaseValueError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};
