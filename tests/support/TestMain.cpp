#include "transport/ListenPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // The program's texts in its own language (Russian), whatever the machine's locale: a test of
    // another language asks for it, and the programs that tests start inherit this.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    TestApplication app(argc, argv);
    // The listening servers of the engine stay on the loopback address in every test.
    SetListenAddress(htonl(INADDR_LOOPBACK));
    return RUN_ALL_TESTS();
}
