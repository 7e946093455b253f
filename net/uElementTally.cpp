#include "net/uElementTally.h"
#include <cstring>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void TElementTally::Clear()
{
    *this = TElementTally();
}

qint64 TElementTally::Count(QByteArrayView path) const
{
    return FCounts.value(path.toByteArray());
}

void TElementTally::Open()
{
    ++FCounts[FPath];
}

void TElementTally::Close()
{
    if (FParents.empty())
        return;
    FPath.truncate(FParents.back());
    FParents.pop_back();
}

void TElementTally::Feed(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Jumps to the next c; false when the piece ends first.
    auto skipTo = [&](char c) {
        const void* found = std::memchr(p, c, size_t(end - p));
        p = found ? static_cast<const char*>(found) : end;
        return found != nullptr;
    };
    while (p < end) {
        switch (FState) {
        case TState::Text:
            // Most of a document is text between tags.
            if (!skipTo('<'))
                return;
            ++p;
            FState = TState::TagStart;
            break;
        case TState::TagStart: {
            const char c = *p++;
            if (c == '/') {
                FState = TState::EndTag;
            } else if (c == '?' || c == '!') {
                FState = TState::Skip;
            } else {
                FParents.push_back(FPath.size());
                if (!FPath.isEmpty())
                    FPath.append('/');
                FPath.append(c);
                FState = TState::Name;
            }
            break;
        }
        case TState::Name: {
            const char* name = p;
            while (p < end && *p != '>' && *p != '/' && !IsSpace(*p))
                ++p;
            FPath.append(name, p - name);
            if (p == end)
                return;
            Open();
            const char c = *p++;
            FSlash = c == '/';
            FState = c == '>' ? TState::Text : TState::InTag;
            break;
        }
        case TState::InTag: {
            const char c = *p++;
            if (c == '>') {
                if (FSlash)
                    Close();
                FState = TState::Text;
            } else if (c == '"' || c == '\'') {
                FQuote = c;
                FState = TState::InQuote;
            } else if (!IsSpace(c)) {
                FSlash = c == '/';
            }
            break;
        }
        case TState::InQuote:
            if (!skipTo(FQuote))
                return;
            ++p;
            FSlash = false;
            FState = TState::InTag;
            break;
        case TState::EndTag:
        case TState::Skip:
            if (!skipTo('>'))
                return;
            ++p;
            if (FState == TState::EndTag)
                Close();
            FState = TState::Text;
            break;
        }
    }
}
