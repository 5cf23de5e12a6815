#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "supporto/supporto.h"

// The shell's logic tests need widgets (menus, windows) but no screen.
int main(int argc, char** argv) {
    ciarlino::test::preparaCasaDiTest();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No session bus: the shell's bus calls fail at once instead of reaching the user's desktop.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ciarlino-test-bus", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
