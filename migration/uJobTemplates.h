#pragma once
#include "migration/uJobDataUpload.h"
#include <QStringList>

namespace pugi {
class xml_node;
}

// Uploads the order templates ("templates/*.nvtmpl") of every customer.
class TJobTemplates : public TJobDataUpload {
public:
    explicit TJobTemplates(const TRunContext& context);

    // The key of a template's orderset element in UTF-8 (empty: the article is left out).
    static QByteArray OrderSetKey(const pugi::xml_node& orderSet);
    // The template name of a file name: cut before the first occurrence of its extension.
    static QString TemplateName(const QString& fileName);

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;

private:
    // What the document holds so far, for the run report.
    struct TWritten {
        qint64 Templates = 0;
        qint64 Articles = 0;
    };
    void WriteTemplates(TWinInetTransfer& transfer, const QString& cid, TWritten& written);
    // The orderset lines of one template file, appended to out.
    void AppendOrderSets(QByteArray& out, const QByteArray& content, TWritten& written);

    QByteArray FTemplateBuffer; // the lines of one template, before they go into the document
};

class TJobRepository;
// Registers the kind "Vorlagen" (order 50, module key "templates").
void RegisterJobTemplates(TJobRepository& repository);
