#include "documents/uByteWriter.h"
#include <algorithm>

TByteWriter::TByteWriter(QByteArray& out) : FOut(out)
{
    const qsizetype used = out.size();
    // What the array already holds is used before it grows.
    out.resize(std::max(used, out.capacity()));
    FAt = out.data() + used;
    FEnd = out.data() + out.size();
}

TByteWriter::~TByteWriter()
{
    FOut.truncate(FAt - FOut.constData());
}

void TByteWriter::Grow(qsizetype count)
{
    const qsizetype used = FAt - FOut.constData();
    FOut.resize(std::max(used + count, 2 * FOut.size() + 256));
    FAt = FOut.data() + used;
    FEnd = FOut.data() + FOut.size();
}
