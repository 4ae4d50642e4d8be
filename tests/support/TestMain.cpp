#include "transport/ListenPorts.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#ifdef PARROX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Every suite gets the Qt application object that the engine's main-thread calls and timers need.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    // The listening servers of the engine stay on the loopback address in every test.
    SetListenAddress(htonl(INADDR_LOOPBACK));
    return RUN_ALL_TESTS();
}
