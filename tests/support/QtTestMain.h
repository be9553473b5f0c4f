#pragma once

#include <QApplication>
#include <QByteArray>

#include <initializer_list>

namespace tarvelo::testing {

/// One Qt Test class's entry point: QTest::qExec on an instance, the number of failures back.
using QtTestRun = int (*)(int argc, char** argv);

/// Runs every Qt Test class of a test program under one application, on the offscreen platform
/// unless another is asked for (so that the tests need no display); 1 when any of them failed.
inline int runQtTestClasses(int argc, char** argv, std::initializer_list<QtTestRun> runs) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QApplication application(argc, argv);
    int failed = 0;
    for (const QtTestRun run : runs) {
        failed += run(argc, argv);
    }
    return failed == 0 ? 0 : 1;
}

} // namespace tarvelo::testing
