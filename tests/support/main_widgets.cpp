/*
 * Runs tests that use widgets; the home is set before QApplication exists, so Qt starts with it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "supporto/supporto.h"

int main(int argc, char** argv) {
    ciarlino::test::preparaCasaDiTest();
    // Widget tests need no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
