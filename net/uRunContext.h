#pragma once
#include "net/uInetDl.h"

class TConfiguration;
class TCredManager;

// What a job reads from outside itself, handed to it when it is made (through
// its registration's job class). The objects it points to outlive every job
// made with it: the process object's, or a test's own. Jobs only read them,
// except the credentials holder, whose session id the login writes while no
// other job runs.
struct TRunContext {
    const TConfiguration* Configuration = nullptr;
    TCredManager* CredManager = nullptr;
    TTransferSettings Transfer{};
    // Keep each server answer in a file ("/log", batch --log).
    bool AnswerLog = false;
};
