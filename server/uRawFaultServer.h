#pragma once
#include <QString>

// Answers every request with one kind of broken HTTP, written on a plain socket
// (the HTTP library cannot misbehave on purpose). Prints the port, serves for ever.
int RunRawFaultServer(const QString& host, int port, const QString& mode);
