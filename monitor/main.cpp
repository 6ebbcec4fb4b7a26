// Korvalis: watches an AIBO robot live over the network.
#include <QApplication>

#include "monitor/KorvalisApp.h"

// A quit asked for before exec() starts cannot end a loop that is not yet running, so
// QuitRequested() is checked first and the loop skipped, leaving result at 0.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalis"));
    int result = 0;
    {
        CKorvalisApp korvalis;
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        if (!korvalis.InitInstance(arguments)) {
            korvalis.ExitInstance();
            return 0;
        }
        if (!korvalis.QuitRequested()) {
            result = QApplication::exec();
        }
        korvalis.ExitInstance();
    }
    return result;
}
