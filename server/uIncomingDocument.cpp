#include "server/uIncomingDocument.h"
#include "platform/uCodePage.h"
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <expat.h>
#include <string>

namespace {

// The parser gets the body in pieces of about this size.
constexpr qsizetype ParseStep = 65536;

int XMLCALL Windows1252(void*, const XML_Char*, XML_Encoding* info)
{
    static const std::array<int, 256> map = [] {
        std::array<int, 256> m{};
        for (int byte = 0; byte < 256; ++byte)
            m[size_t(byte)] = FromAnsi(QByteArray(1, char(byte))).at(0).unicode();
        return m;
    }();
    std::copy(map.begin(), map.end(), info->map);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

// The expat parser and what it picks out: the root's name and, per wanted
// element, the text of its first occurrence. Text is gathered as a DOM parser
// would see it: runs of character data between markup, leaving out runs of
// white space only, but not CDATA sections.
struct TIncomingDocument::TParser {
    struct TPick {
        explicit TPick(const char* name) : Name(name) {}
        const char* Name;
        bool Seen = false;
        int Depth = 0; // > 0 while its text is gathered
        std::string Text;
    };

    XML_Parser Parser = XML_ParserCreate("windows-1252");
    std::array<TPick, 3> Picks{TPick("user"), TPick("password"), TPick("authkey")};
    int Depth = 0;
    std::string Root;
    std::string Run;
    bool InCdata = false;

    TParser()
    {
        XML_SetUserData(Parser, this);
        XML_SetUnknownEncodingHandler(Parser, Windows1252, nullptr);
        XML_SetElementHandler(Parser, &TParser::Start, &TParser::End);
        XML_SetCharacterDataHandler(Parser, &TParser::Characters);
        XML_SetCdataSectionHandler(Parser, &TParser::CdataStart, &TParser::CdataEnd);
        XML_SetCommentHandler(Parser, &TParser::Comment);
        XML_SetProcessingInstructionHandler(Parser, &TParser::Instruction);
    }
    ~TParser() { XML_ParserFree(Parser); }

    const TPick* Find(const char* name) const
    {
        for (const TPick& pick : Picks)
            if (std::strcmp(pick.Name, name) == 0)
                return &pick;
        return nullptr;
    }

    bool Gathering() const
    {
        for (const TPick& pick : Picks)
            if (pick.Depth > 0)
                return true;
        return false;
    }

    void EndRun()
    {
        if (Run.empty())
            return;
        if (InCdata || Run.find_first_not_of(" \t\r\n") != std::string::npos)
            for (TPick& pick : Picks)
                if (pick.Depth > 0)
                    pick.Text += Run;
        Run.clear();
    }

    static TParser& Of(void* data) { return *static_cast<TParser*>(data); }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**)
    {
        TParser& p = Of(data);
        p.EndRun();
        if (p.Depth == 0)
            p.Root = name;
        ++p.Depth;
        for (TPick& pick : p.Picks)
            if (!pick.Seen && std::strcmp(pick.Name, name) == 0) {
                pick.Seen = true;
                pick.Depth = p.Depth;
            }
    }
    static void XMLCALL End(void* data, const XML_Char*)
    {
        TParser& p = Of(data);
        p.EndRun();
        for (TPick& pick : p.Picks)
            if (pick.Depth == p.Depth)
                pick.Depth = 0;
        --p.Depth;
    }
    static void XMLCALL Characters(void* data, const XML_Char* text, int length)
    {
        TParser& p = Of(data);
        if (p.Gathering())
            p.Run.append(text, size_t(length));
    }
    static void XMLCALL CdataStart(void* data)
    {
        Of(data).EndRun();
        Of(data).InCdata = true;
    }
    static void XMLCALL CdataEnd(void* data)
    {
        Of(data).EndRun();
        Of(data).InCdata = false;
    }
    static void XMLCALL Comment(void* data, const XML_Char*) { Of(data).EndRun(); }
    static void XMLCALL Instruction(void* data, const XML_Char*, const XML_Char*) { Of(data).EndRun(); }
};

TIncomingDocument::TIncomingDocument(const QString& keepFolder, const QStringList& keptRoots)
    : FParser(std::make_unique<TParser>()), FKeepFolder(keepFolder), FKeptRoots(keptRoots)
{
    FPending.reserve(ParseStep);
}

TIncomingDocument::~TIncomingDocument() = default;

void TIncomingDocument::Append(const char* data, qsizetype size)
{
    FSize += size;
    if (!FError.isEmpty())
        return; // malformed: nothing more to look at or keep
    if (FFile) {
        if (FFile->write(data, size) != size)
            FKeepFailed = true;
    } else if (!FDecided) {
        FHead.append(data, size);
    }
    FPending.append(data, size);
    if (FPending.size() >= ParseStep) {
        Parse(false);
        FPending.clear();
    }
}

void TIncomingDocument::Finish()
{
    if (FError.isEmpty())
        Parse(true);
    FPending = QByteArray();
    if (FFile && !FFile->flush())
        FKeepFailed = true;
}

void TIncomingDocument::Parse(bool last)
{
    if (XML_Parse(FParser->Parser, FPending.constData(), int(FPending.size()), last) != XML_STATUS_OK) {
        const XML_Parser p = FParser->Parser;
        FError = QStringLiteral("%1 (Zeile %2)")
                     .arg(QString::fromLatin1(XML_ErrorString(XML_GetErrorCode(p))))
                     .arg(qulonglong(XML_GetCurrentLineNumber(p)));
        FFile.reset();
        FHead = QByteArray();
        return;
    }
    if (!FDecided && !FParser->Root.empty()) {
        FDecided = true;
        FRoot = QString::fromUtf8(FParser->Root);
        if (!FKeepFolder.isEmpty() && FKeptRoots.contains(FRoot))
            StartKeeping();
        FHead = QByteArray();
    }
}

void TIncomingDocument::StartKeeping()
{
    FFile = std::make_unique<QTemporaryFile>(FKeepFolder + QStringLiteral("/.incoming-XXXXXX"));
    if (!FFile->open() || FFile->write(FHead) != FHead.size())
        FKeepFailed = true;
}

bool TIncomingDocument::Has(const char* name) const
{
    const TParser::TPick* pick = FParser->Find(name);
    return pick && pick->Seen;
}

QString TIncomingDocument::Text(const char* name) const
{
    const TParser::TPick* pick = FParser->Find(name);
    return pick ? QString::fromStdString(pick->Text) : QString();
}

bool TIncomingDocument::Keep(const QString& path)
{
    if (!FFile || FKeepFailed || !FError.isEmpty())
        return false;
    FFile->setAutoRemove(false);
    if (FFile->rename(path)) {
        FFile.reset();
        return true;
    }
    FFile->setAutoRemove(true);
    return false;
}
