#include "platform/uNameIndex.h"

void TNameIndex::Removed(const QString& name, qsizetype count)
{
    if (count > SearchedNames)
        FTable.remove(Id(name));
}

QString TNameIndex::Id(const QString& name)
{
    return name.toCaseFolded();
}
