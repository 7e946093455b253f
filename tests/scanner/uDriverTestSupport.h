#pragma once
#include "scanner/csp2.h"
#include "scanner/uDriverCS1504.h"
#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

// A CS1504 driver test: the real library loaded and a simulated scanner on COM1.
class DriverCS1504 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadCspLibrary(Csp2LibraryPath()));
        Prefix.Attach(0, Simulator);
        Simulator.SetDeviceId(QByteArray::fromHex("000A1B2C3D4E5F60"));
    }
    void TearDown() override { FreeCspLibrary(); }

    TCs1504Simulator Simulator;
    TSimulatedPrefix Prefix;
};
