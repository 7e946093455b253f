#include "platform/uCountedText.h"
#include <QCoreApplication>

QString CountedText(const char* context, const char* singular, const char* plural, int count)
{
    return QCoreApplication::translate(context, count == 1 ? singular : plural, nullptr, count);
}
