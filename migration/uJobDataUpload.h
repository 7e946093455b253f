#pragma once
#include "net/uJobInternetData.h"
#include "platform/uRegularFile.h"
#include <QString>
#include <QStringList>

// What the four data upload jobs share: construction (result 0, no message,
// display name), the customer numbers, the answer buffer and its evaluation,
// the document lines and the progress events.
class TJobDataUpload : public TJobInternetData {
public:
    // className: the literal class name ("TJobTemplates"); displayName: Name
    // ("Vorlagen \u00fcbertragen...").
    TJobDataUpload(const QString& className, const QString& displayName, const TRunContext& context);
    ~TJobDataUpload() override;

    // In the order added, duplicates kept. A job without customers (extart)
    // overrides both with empty bodies.
    void AddCustomer(const QString& cid) override;
    // Removes the first entry equal to cid without regard to case.
    void RemoveCustomer(const QString& cid) override;
    const QStringList& Customers() const { return FCustomers; }

protected:
    // Appends to the answer buffer; on last, ResultCode := EvaluateAnswer.
    void ReceiveAnswer(const char* buffer, qint32 count, bool last) override;

    // The task shown while the document is built: kind 2, position 0, maximum -1.
    void ReportTask(const QString& text);
    // The same for a task that turns to customer cid: the event names it and its
    // place among the job's customers (the next one of that number).
    void ReportCustomerTask(const QString& text, const QString& cid);
    // Data the document leaves out (rows that cannot be read): kind TaskEventWarning.
    void ReportWarning(const QString& text);
    // The warning for a file left out: not a regular file, or not readable (error: errno).
    static QString LeftOutFileWarning(const QString& path, TFileRead read, int error);
    // One document line: the text and CR LF.
    static void WriteLine(TWinInetTransfer& transfer, const QString& line);

    // The modname of the context's configuration; the folders of uCidEnumerator.h use it.
    QString ModName() const;
    const TConfiguration& Configuration() const { return *Context().Configuration; }

private:
    QStringList FCustomers;
    qsizetype FLastCustomerReported = -1;
    TAnswerBuffer FAnswer;
};
