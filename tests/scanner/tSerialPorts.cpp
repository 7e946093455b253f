// The serial port list, on simulators.
#include "scanner/uSerialPorts.h"
#include "tests/scanner/uDriverTestSupport.h"

TEST_F(DriverCS1504, SerialPortsAreThoseThatExistAndAreFree)
{
    TCs1504Simulator second, held;
    Prefix.Attach(4, second);
    Prefix.Attach(2, held);
    TPortHolder holder(held.SlavePath());
    TSerialPortList ports{{QStringLiteral("stale"), 99}};
    EnumSerialPorts(ports);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0].Name, QStringLiteral("COM1"));
    EXPECT_EQ(ports[0].Index, 0);
    EXPECT_EQ(ports[1].Name, QStringLiteral("COM5"));
    EXPECT_EQ(ports[1].Index, 4);
    EXPECT_EQ(SerialPortDevice(4), Prefix.Path() + QStringLiteral("/dosdevices/com5"));
}
