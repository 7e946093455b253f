// A library without ordinal 17 (csp2Init) is the resource "CS1504" here.
#include "scanner/csp2.h"
#include "scanner/uScannerManager.h"
#include "tests/scanner/uManagerTestSupport.h"
#include "tests/scanner/uScannerTestSupport.h"
#include <gtest/gtest.h>

TEST(ScannerManagerWithoutInit, TheReadFailsAndLeavesNothingBehind)
{
    TManagerEnvironment env;
    TSimulatedPrefix prefix;
    env.SetComPort(0);
    TScannerManager manager(QStringLiteral("custom_aw"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("LoadLibrary(17) failed"));
        EXPECT_TRUE(env.LibraryFiles().isEmpty());
        EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
    }
    EXPECT_TRUE(manager.ScannerSerial().isEmpty());
}
