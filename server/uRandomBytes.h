#pragma once
#include <QByteArray>

// count bytes from the kernel's random generator, in one call where it can
// (salts, session ids). Throws std::runtime_error when there are none.
QByteArray RandomBytes(int count);
