#pragma once
#include "platform/uFileDescriptor.h"
#include <QString>

// "nivora_answer_<class name>.xml" in the working directory, created empty and
// owner-only (answers carry the session id), replacing an existing file.
class TAnswerLog {
public:
    // Throws Exception with the file system's error when the file cannot be created.
    explicit TAnswerLog(const QString& className);
    ~TAnswerLog();
    TAnswerLog(const TAnswerLog&) = delete;
    TAnswerLog& operator=(const TAnswerLog&) = delete;

    // Empties the file for a new answer: jobs of one class share the file, and
    // it keeps the last answer that any of them received.
    void BeginAnswer();
    void Append(const char* data, qint64 count);

    static QString FileNameFor(const QString& className);

private:
    QString FFileName;
    TFileDescriptor FFd;
};
