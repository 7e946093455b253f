#pragma once
#include "platform/uReplacingFile.h"
#include <exception>
#include <memory>
#include <thread>

// Commits a finished replacing file on a thread of its own: the wait for the
// disk overlaps what the caller does next, and files committed side by side
// share the file system's journal commits. Until Wait has returned nobody may
// take the file as written.
class TBackgroundCommit {
public:
    // Starts the commit at once.
    explicit TBackgroundCommit(std::unique_ptr<TReplacingFile> file);
    // Waits for the commit too; a failure nobody waited for is dropped.
    ~TBackgroundCommit();
    TBackgroundCommit(const TBackgroundCommit&) = delete;
    TBackgroundCommit& operator=(const TBackgroundCommit&) = delete;

    // Returns once the file is in place; throws what the commit threw
    // (EReplaceFileError), and so again on every later call.
    void Wait();

private:
    std::unique_ptr<TReplacingFile> FFile;
    std::exception_ptr FFailure; // written by the thread, read after its join
    std::jthread FThread;        // last: joined before the fields it uses go
};
