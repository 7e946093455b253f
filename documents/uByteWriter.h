#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstring>

// Appends to a QByteArray without a call into it for every piece: the array is
// grown in large steps, written through a pointer, and cut to what was written
// when the writer goes. While a writer lives, nothing else touches its array.
class TByteWriter {
public:
    explicit TByteWriter(QByteArray& out);
    ~TByteWriter();
    TByteWriter(const TByteWriter&) = delete;
    TByteWriter& operator=(const TByteWriter&) = delete;

    void Append(QByteArrayView bytes)
    {
        const qsizetype count = bytes.size();
        std::memcpy(Room(count), bytes.data(), size_t(count));
        FAt += count;
    }
    void Append(char byte)
    {
        *Room(1) = byte;
        ++FAt;
    }
    // Room for count bytes at the end, to be written and then taken with Advance.
    char* Room(qsizetype count)
    {
        if (FEnd - FAt < count)
            Grow(count);
        return FAt;
    }
    void Advance(qsizetype count) { FAt += count; }

private:
    QByteArray& FOut;
    char* FAt;
    char* FEnd;

    void Grow(qsizetype count);
};
