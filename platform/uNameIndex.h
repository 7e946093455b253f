#pragma once
#include <QHash>
#include <QString>

// Where a name stands in its owner's list, found without regard to case: the
// folding of QString's case-insensitive comparison, per UTF-16 unit. The owner
// keeps the list and tells the index of each change. A short list, as most
// are, is searched; once it grows past SearchedNames a hash table takes over,
// so that reading a long one does not grow with the square.
class TNameIndex {
public:
    // nameAt(i) gives the name at position i of the list, or nullptr for a
    // position no longer in use. -1 when no name in use matches.
    template <typename TNameAt>
    qsizetype Find(const QString& name, qsizetype count, TNameAt&& nameAt) const
    {
        if (count <= SearchedNames) {
            for (qsizetype i = 0; i < count; ++i)
                if (const QString* at = nameAt(i); at && at->compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        return FTable.value(Id(name), -1);
    }

    // A name was appended: the list now holds count positions.
    template <typename TNameAt>
    void Added(qsizetype count, TNameAt&& nameAt)
    {
        if (count == SearchedNames + 1) {
            for (qsizetype i = 0; i < count; ++i)
                if (const QString* at = nameAt(i))
                    FTable.insert(Id(*at), i);
        } else if (count > SearchedNames + 1) {
            FTable.insert(Id(*nameAt(count - 1)), count - 1);
        }
    }

    // The position of name, in a list of count positions, is no longer in use.
    void Removed(const QString& name, qsizetype count);

private:
    // A table for each short list would cost more than searching it.
    static constexpr qsizetype SearchedNames = 8;
    static QString Id(const QString& name);

    QHash<QString, qsizetype> FTable; // Id -> position, once the list is long
};
