// Every QML file of the application, and Qt's own dialogs it opens, compile in an engine set up
// as the application's: a QML module missing at run time (a package not installed) fails here,
// not in the user's hands.
#include "ShellHarness.h"
#include "platform/FilePicker.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>

using namespace Veltora;

namespace {
// The application's own files in the resources (Qt keeps its own under qt-project.org).
QStringList applicationQmlFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(QLatin1String(":/qt-project.org/")))
            files.append(path);
    }
    files.sort();
    return files;
}

QString compileErrors(QQmlComponent &component)
{
    if (component.isLoading())
        (void)QTest::qWaitFor([&] { return !component.isLoading(); }, Test::LoadTimeoutMs);
    return component.isReady() ? QString() : component.errorString();
}
} // namespace

class tst_QmlModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the application starts.
        QQuickStyle::setStyle(QStringLiteral("Universal"));
        Test::ShellHarness::registerTypes();
    }

    void applicationFilesCompile_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = applicationQmlFiles();
        // The window, the main page and the pages at least.
        QVERIFY(files.contains(QStringLiteral(":/AppWindow.qml")));
        QVERIFY(files.size() > 20);
        for (const QString &path : files)
            QTest::newRow(qPrintable(path.mid(2))) << path;
    }
    void applicationFilesCompile()
    {
        QFETCH(QString, path);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
        const QString errors = compileErrors(component);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // The dialogs made from code, and Qt's QML implementation of the file dialog that desktops
    // without a platform dialog get: a module it imports missing makes opening it crash.
    void qtDialogsCompile_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("url"); // compiled after the source, in the same engine
        const QByteArray dialogs("import QtQuick\nimport QtQuick.Dialogs\n");
        QTest::newRow("open dialog") << dialogs + "FileDialog { fileMode: FileDialog.OpenFiles }\n" << QString();
        QTest::newRow("save dialog") << dialogs + "FileDialog { fileMode: FileDialog.SaveFile }\n" << QString();
        QTest::newRow("file dialog implementation")
            << dialogs + "QtObject {}\n" << "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml";
    }
    void qtDialogsCompile()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, url);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(source, QUrl());
        QString errors = compileErrors(component);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        if (url.isEmpty())
            return;
        QQmlComponent implementation(&engine, QUrl(url));
        errors = compileErrors(implementation);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // Qt's QML file dialog, loaded from where Qt loads it when no platform dialog is offered.
    void pickerSeesTheImplementation()
    {
        QQmlEngine engine;
        QString error;
        QVERIFY2(Platform::FilePicker::quickDialogAvailable(&engine, &error), qPrintable(error));
    }
};

QTEST_MAIN(tst_QmlModules)
#include "tst_QmlModules.moc"
