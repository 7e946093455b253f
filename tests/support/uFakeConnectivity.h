#pragma once
#include "net/uInternetDial.h"

// A connectivity whose answers tests set; it counts the dial-ups and hang-ups.
class TFakeConnectivity : public TConnectivity {
public:
    bool Connected() override { return IsConnected; }
    bool WorkingOffline() override { return IsOffline; }
    bool GoOnline() override
    {
        ++GoOnlineCalls;
        if (GoOnlineSucceeds)
            IsOffline = false;
        return GoOnlineSucceeds;
    }
    bool DialUp() override
    {
        ++DialUpCalls;
        return true;
    }
    void HangUp() override { ++HangUpCalls; }

    bool IsConnected = true;
    bool IsOffline = false;
    bool GoOnlineSucceeds = true;
    int GoOnlineCalls = 0;
    int DialUpCalls = 0;
    int HangUpCalls = 0;
};
