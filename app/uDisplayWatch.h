#pragma once
#include <QtGlobal>

// Watches the making of the wizard's application object: when Qt finds no
// display to show windows on, the program ends with a German message and exit
// code 5 instead of Qt's abort. Qt's own messages meanwhile are held back and
// handed on when the display was found.
class TDisplayWatch {
public:
    TDisplayWatch();
    ~TDisplayWatch();
    TDisplayWatch(const TDisplayWatch&) = delete;
    TDisplayWatch& operator=(const TDisplayWatch&) = delete;

private:
    QtMessageHandler FPrevious;
};
