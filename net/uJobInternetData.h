#pragma once
#include "jobs/uJob.h"
#include "net/uAnswerLog.h"
#include "net/uInetDl.h"
#include "net/uRunContext.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

class TBackgroundCommit;

namespace pugi {
class xml_document;
} // namespace pugi

// A server answer collected in memory. Bytes beyond MaxSize are not kept; such
// an answer counts as one that cannot be evaluated.
class TAnswerBuffer {
public:
    static constexpr qint64 MaxSize = 64 * 1024 * 1024;
    void Append(const char* data, qint64 count);
    const QByteArray& Bytes() const { return FBytes; }
    bool Overflowed() const { return FOverflowed; }

private:
    QByteArray FBytes;
    bool FOverflowed = false;
};

// Base of every job that talks to the server: request address with the session
// suffix, the document envelope, the transfer, the answer rules, result codes,
// the user's messages for transport failures, status texts, upload progress and
// the answer log.
class TJobInternetData : public TJob {
public:
    enum : quint8 { ResultOk = 0, ResultServerError = 3, ResultAuthRefused = 4, ResultTransferFailed = 9 };

    // className: the literal class name ("TJobLogin"), also the answer log's name.
    // The server address is the context's configured one. Throws when the answer
    // log is on and its file cannot be created.
    TJobInternetData(const QString& className, const TRunContext& context);
    ~TJobInternetData() override;

    void Execute() final;

    // Splits scheme "://" host path into Host and Path (see the .cpp for odd forms).
    void SetUrl(const QString& url);

    quint8 ResultCode() const { return FResultCode; }
    // Gives the transfer the server's address: Host, RequestPath and whether it is https.
    void AimTransfer(TWinInetTransfer& transfer) const;
    // Writes the document to path instead of sending it (see TWinInetTransfer::PreviewFile).
    void SetPreviewFile(const QString& path) { FPreviewFile = path; }
    bool Previewing() const { return !FPreviewFile.isEmpty(); }
    // The job's run ends once the preview is written, before the file is in
    // place; FinishPreview waits for that. Until then the result is not final.
    void CommitPreviewInBackground() { FCommitPreviewInBackground = true; }
    bool PreviewCommitPending() const { return FPreviewCommit != nullptr; }
    // Waits until the preview is in place; a failure makes the job's result
    // ResultTransferFailed with its message, as when it happens during the run.
    void FinishPreview();

    // Path plus "/__nvid=" + session id when there is one.
    QString RequestPath() const;
    // What the job was made with (a job run after it may share it).
    const TRunContext& Context() const { return FContext; }

    // The envelope's version line value: "major.minor.release.build".
    static QString VersionText();
    // The envelope's head for root element kind: the XML declaration, the root's
    // start tag and the client_info block (its authkey, the session id, only with withAuthKey).
    QString EnvelopeHeader(const QString& kind, bool withAuthKey) const;
    // The end tag, with CR LF after it when lineBreak is true (inventory).
    static QString EnvelopeFooter(const QString& kind, bool lineBreak);
    void WriteEnvelopeHeader(TWinInetTransfer& transfer, const QString& kind);
    void WriteEnvelopeFooter(TWinInetTransfer& transfer, const QString& kind, bool lineBreak = false);

    // The answer rules: parse, "error" root with "type"/"cause". Sets ErrorMessage
    // for codes 3 and 4 and returns the code; with code 0 and a document given,
    // the parsed answer is left in it.
    quint8 EvaluateAnswer(const TAnswerBuffer& answer, pugi::xml_document* document = nullptr);

    // Position of the upload progress for sent of total bytes (half to even).
    static qint32 UploadPosition(quint64 sent, quint64 total);

    // What the last document written holds, counted by the job as it wrote it
    // ("products" -> N, by the names of the run report), its size, and how much
    // of it went to the server (none in a preview).
    const QMap<QString, qint64>& DocumentCounts() const { return FDocumentCounts; }
    qint64 DocumentBytes() const { return FDocumentBytes; }
    qint64 BytesSent() const { return FBytesSent; }

protected:
    // Writes the whole document (again, when it has to be sent once more).
    virtual void WriteRequest(TWinInetTransfer& transfer) = 0;
    virtual QString GetErrorText() { return ErrorMessage(); }
    virtual void ReceiveProgress(quint32 received) { (void)received; }
    // Collects the answer; on last, ResultCode := EvaluateAnswer(...).
    virtual void ReceiveAnswer(const char* buffer, qint32 count, bool last) = 0;
    virtual void BeforeExecute() {}
    virtual void AfterExecute(bool succeeded) { (void)succeeded; }

    void SetResultCode(quint8 code) { FResultCode = code; }
    // Called by WriteRequest for each thing it counts, once the document is written.
    void SetDocumentCount(const QString& name, qint64 count) { FDocumentCounts.insert(name, count); }

private:
    void StatusCallback(quint32 status);
    void SendProgress(quint64 sent, quint64 total);
    void DataReceived(const char* buffer, qint32 count, bool last);

    TRunContext FContext;
    QString FPath;
    QString FHost;
    bool FSecure = false;
    QString FPreviewFile;
    bool FCommitPreviewInBackground = false;
    std::unique_ptr<TBackgroundCommit> FPreviewCommit;
    std::unique_ptr<TAnswerLog> FAnswerLog;
    bool FAnswerLogBegun = false;
    quint8 FResultCode = 0;
    QMap<QString, qint64> FDocumentCounts;
    qint64 FDocumentBytes = 0;
    qint64 FBytesSent = 0;
};

// Message of a failure while reading local data ("Beim Lesen der lokalen Daten ...").
QString LocalDataFailureMessage(const QString& detail);
