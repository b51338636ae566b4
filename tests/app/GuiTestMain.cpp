// Tests of windows run on the offscreen platform with one application object, set up as the program
// sets up its own: what the tests see is drawn with the program's style sheet.
#include "app/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    InitApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
