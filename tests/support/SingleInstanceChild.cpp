// One launch of the app as far as the single-instance claim, for the tests
// that start many at once:
//   SingleInstanceChild   claims; prints "owner" and then "reopen" for each
//                         request from a later launch, until stdin closes;
//                         or prints "handed over" and ends at once, or
//                         "refused" and ends with status 1.
//   SingleInstanceChild --lock-path   prints the lock file's path.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillomarch"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillomarch"));
    if (app.arguments().contains(QStringLiteral("--lock-path"))) {
        std::printf("%s\n", qPrintable(SingleInstance::lockFilePath()));
        return 0;
    }
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::owner:
        break;
    case SingleInstance::Claim::handedOver:
        std::fputs("handed over\n", stderr);
        return 0;
    case SingleInstance::Claim::refused:
        std::fputs("refused\n", stderr);
        return 1;
    }
    std::fputs("owner\n", stderr);
    std::fflush(stderr);
    QObject::connect(&instance, &SingleInstance::reopenRequested, [] {
        std::fputs("reopen\n", stderr);
        std::fflush(stderr);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
