// GoogleTest with one QApplication on Qt's offscreen platform, set up as the
// program sets itself up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include "app/app_setup.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication aplicacion(argc, argv);
    dalmiro::preparar_aplicacion(aplicacion);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
