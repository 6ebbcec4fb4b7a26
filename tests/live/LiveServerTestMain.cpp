// main() for the live server's tests: one QCoreApplication for the whole program, so that the
// sockets of the server and of its test viewers run on the one event loop the tests drive.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
