#include "support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts of known widths (Wine passes no QT_* variable through).
    if (qEnvironmentVariableIsSet("ZELVARO_TEST_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("ZELVARO_TEST_FONTDIR"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    zelvaro::test::setUpOdbcForProcess();
    return RUN_ALL_TESTS();
}
