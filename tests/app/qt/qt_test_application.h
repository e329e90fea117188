// One QApplication for a test program, on the offscreen platform unless the
// test is given another (an X server of its own).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace tarvik {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "qt_front_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication app(argc, argv);
    return app;
}

}  // namespace tarvik
