#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <vector>

// Counts the elements of an XML document by their path from the root
// ("extart/entries/vendor") while its bytes stream past, in pieces of any size
// and in memory that grows with the depth and the number of paths only. Meant
// for the documents this program writes: no DTD, no CDATA sections.
class TElementTally {
public:
    void Feed(QByteArrayView bytes);
    void Clear();
    qint64 Count(QByteArrayView path) const;
    const QHash<QByteArray, qint64>& Counts() const { return FCounts; }

private:
    enum class TState { Text, TagStart, Name, InTag, InQuote, EndTag, Skip };
    void Open(); // counts the element whose name FPath ends with
    void Close();

    TState FState = TState::Text;
    char FQuote = 0;
    bool FSlash = false; // the last character of the tag so far was "/"
    QByteArray FPath;
    std::vector<qsizetype> FParents; // FPath's length before each open element
    QHash<QByteArray, qint64> FCounts;
};
