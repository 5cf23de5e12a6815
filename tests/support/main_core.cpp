/*
 * Runs tests that need only a core application, in a private home.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "supporto/supporto.h"

int main(int argc, char** argv) {
    ciarlino::test::preparaCasaDiTest();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
