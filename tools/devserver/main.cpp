// veltora-devserver: the stand-in for the site's server, for running the client locally.
#include "DevServer.h"
#include "PushDistributor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

// Exit codes: 2 for an unusable port argument, 1 when the sample data or the listening socket
// fails, otherwise the result of the event loop.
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
    // The macro comes from the build and must expand to a string literal, as QStringLiteral
    // accepts nothing else.
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the sample data."),
                                        QStringLiteral("DIR"), QStringLiteral(VELTORA_DEVSERVER_DATA_DIR));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Print one line per request."));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    const QCommandLineOption distributorOption(QStringLiteral("distributor"),
                                               QStringLiteral("Also be a UnifiedPush distributor on the session bus."));
    parser.addOption(logOption);
    parser.addOption(distributorOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Text such as abc or -1 clears ok. The range is checked before the cast to 16 bits, which
    // would otherwise turn 70000 into 4464.
    if (!ok || port > 65535) {
        fprintf(stderr, "veltora-devserver: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    Veltora::DevServer server(parser.value(dataOption));
    // No message here, because loading has already printed the reason to stderr.
    if (!server.dataLoaded())
        return 1;
    const quint16 bound = server.listen(quint16(port));
    if (bound == 0) {
        fprintf(stderr, "veltora-devserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // Prints the port actually bound, which differs from the argument when that was 0. The flush
    // matters when stdout is a pipe, where the line would otherwise sit in the buffer while a
    // waiting script sees nothing.
    fprintf(stdout, "listening on http://127.0.0.1:%u\n", unsigned(bound));
    fflush(stdout);
    // Declared outside the if so that the distributor lives until the event loop ends. Failing to
    // get one is only reported; the HTTP server still runs.
    std::unique_ptr<Veltora::PushDistributor> distributor;
    if (parser.isSet(distributorOption)) {
        distributor = std::make_unique<Veltora::PushDistributor>();
        if (!distributor->ok())
            fprintf(stderr, "veltora-devserver: no UnifiedPush distributor (no session bus, or the name is taken)\n");
    }
    // Only now, so that the address stays the first line.
    server.setLogging(parser.isSet(logOption));
    return app.exec();
}
