#include "platform/uBackgroundCommit.h"

TBackgroundCommit::TBackgroundCommit(std::unique_ptr<TReplacingFile> file) : FFile(std::move(file))
{
    FThread = std::jthread([this] {
        try {
            FFile->Commit();
        } catch (...) {
            FFailure = std::current_exception();
        }
        // The file's descriptor and name go here, on the thread that used them.
        FFile.reset();
    });
}

TBackgroundCommit::~TBackgroundCommit() = default;

void TBackgroundCommit::Wait()
{
    if (FThread.joinable())
        FThread.join();
    if (FFailure)
        std::rethrow_exception(FFailure);
}
