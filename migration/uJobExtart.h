#pragma once
#include "migration/uJobDataUpload.h"
#include "platform/database/uDbSession.h"

class TQuery;
#include <memory>

// Uploads the foreign articles of the installation's common data: every
// vendor of "extvend" with its products from the configured products table.
// Customer numbers play no part.
class TJobExtart : public TJobDataUpload {
public:
    explicit TJobExtart(const TRunContext& context);

    void AddCustomer(const QString& cid) override;
    void RemoveCustomer(const QString& cid) override;

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;
};

// The database session of one run of a database job, named after the tick
// count so that it differs from the session of any earlier run.
std::unique_ptr<TDbSession> CreateRunSession();

class TJobRepository;
// Registers the kind "Fremdartikel" (order 1, module key "extart").
void RegisterJobExtart(TJobRepository& repository);

// A text column of the query's current row, escaped, appended as Windows-1252 bytes.
void AppendEscapedText(QByteArray& out, const TQuery& query, int column);
