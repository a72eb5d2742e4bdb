// GoogleTest with one QApplication on Qt's offscreen platform (with the screen
// DALMIRO_TEST_SCREEN describes, when set), set up as the program sets itself up.

#include "window/startup.hpp"

#include <QApplication>
#include <QByteArray>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef DALMIRO_TEST_SCREEN
    // Qt's offscreen platform with the screen this program's tests are about.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray(DALMIRO_TEST_SCREEN));
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    dalmiro::window::prepare_application(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
