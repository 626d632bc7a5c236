// An app that is speaking a word, for the tests that end it abruptly:
//   PlayerChild <command> <file>   plays the file through the command player
//                                  on a pool thread, as the app does, and
//                                  ends once the player has.
#include "platform/linux/CommandAudioPlayer.h"

#include <QCoreApplication>
#include <QThreadPool>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        return 2;
    }
    QThreadPool::globalInstance()->start([command = args.at(1), file = args.at(2)] {
        CommandAudioPlayer player(command);
        const int code = player.play(file).success ? 0 : 1;
        QMetaObject::invokeMethod(
            qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}
