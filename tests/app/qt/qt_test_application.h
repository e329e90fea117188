// The test program's one QApplication, made by its main() before any test
// (fixtures own widgets, which need it) and destroyed when main() returns,
// before the program's static objects go.
#pragma once

#include <QApplication>

namespace tarvik {

inline QApplication& testApplication() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace tarvik
