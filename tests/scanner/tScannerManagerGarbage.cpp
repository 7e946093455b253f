// A resource "CS1504" that holds no loadable library.
#include "scanner/csp2.h"
#include "scanner/uScannerManager.h"
#include "tests/scanner/uManagerTestSupport.h"
#include "tests/scanner/uScannerTestSupport.h"
#include <gtest/gtest.h>

TEST(ScannerManagerGarbage, CannotLoadTheLibraryAndDeletesItsFile)
{
    TManagerEnvironment env;
    TSimulatedPrefix prefix;
    env.SetComPort(0);
    EXPECT_EQ(MessageOf([] { ExtractCspLibrary(); }), QStringLiteral("Cannot load csp library"));
    EXPECT_TRUE(env.LibraryFiles().isEmpty());

    TScannerManager manager(QStringLiteral("custom_aw"));
    EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("Cannot load csp library"));
    EXPECT_TRUE(env.LibraryFiles().isEmpty());
    EXPECT_TRUE(manager.ScannerSerial().isEmpty());
    EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
}
