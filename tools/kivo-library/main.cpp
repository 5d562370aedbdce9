// kivo-library: the library's maintenance commands, run beside the desk by
// whoever may write the library (an administrator).
#include <QCoreApplication>
#include <QTextStream>

#include "SafetyCommands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("back-up")) return backUp(args);
    if (command == QLatin1String("restore")) return restore(args);
    if (command == QLatin1String("reset-code")) return resetCode(args);
    QTextStream(stderr) << QStringLiteral(
                               "使い方:\n"
                               "  kivo-library back-up FILE|CONNINFO FOLDER\n"
                               "  kivo-library restore BACKUP FILE\n"
                               "  kivo-library reset-code FILE|CONNINFO\n")
                        << Qt::flush;
    return 2;
}
