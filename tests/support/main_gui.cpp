/*
 * Runs tests that draw without widgets; a platform already set in the environment wins over
 * offscreen.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "supporto/supporto.h"

int main(int argc, char** argv) {
    ciarlino::test::preparaCasaDiTest();
    // Drawing tests need no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
