// veltora-devserver: the stand-in for the site's server, for running the client locally.
#include "DevServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // Pictures are painted on QImage without text, which needs no GUI application.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltora-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Test server for the Veltora client (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the sample data."),
                                        QStringLiteral("DIR"), QStringLiteral(VELTORA_DEVSERVER_DATA_DIR));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Print one line per request."));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(logOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        fprintf(stderr, "veltora-devserver: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    Veltora::DevServer server(parser.value(dataOption));
    if (!server.dataLoaded())
        return 1;
    const quint16 bound = server.listen(quint16(port));
    if (bound == 0) {
        fprintf(stderr, "veltora-devserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    fprintf(stdout, "listening on http://127.0.0.1:%u\n", unsigned(bound));
    fflush(stdout);
    // Only now, so that the address stays the first line.
    server.setLogging(parser.isSet(logOption));
    return app.exec();
}
