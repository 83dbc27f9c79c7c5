// The desktop launcher as it runs: xdg-open found on PATH (or not), its answer read.
#include "platform/Launcher.h"

#include <QCoroTask>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Veltora;
using Platform::Launcher;

// Each row of desktop() makes a temporary folder the whole PATH, puts a fake xdg-open in it or
// leaves it out, and compares two things: the result of LaunchUriAsync and the "asked" file the
// script leaves behind. handlerForTests() replaces the desktop with a function.
class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void desktop_data()
    {
        QTest::addColumn<QString>("xdgOpen"); // the script on PATH; empty: none
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("ran");
        // Shell built-ins only: PATH holds nothing but the script's folder.
        const QString records = QStringLiteral("printf '%s' \"$1\" > \"${0%/*}/asked\"\n");
        QTest::newRow("opens") << records + "exit 0" << "https://example.org/a?b=1&c=2" << true << true;
        QTest::newRow("finds nothing to open it with") << records + "exit 3" << "vnd.youtube:abcdefghijk" << false << true;
        QTest::newRow("the action fails") << records + "exit 4" << "https://example.org/" << false << true;
        QTest::newRow("not installed") << "" << "https://example.org/" << false << false;
        QTest::newRow("relative address is never handed over") << records + "exit 0" << "-x" << false << false;
        QTest::newRow("empty address") << records + "exit 0" << "" << false << false;
    }
    void desktop()
    {
        QFETCH(QString, xdgOpen);
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(bool, ran);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (!xdgOpen.isEmpty()) {
            QFile script(bin.filePath("xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n" + xdgOpen.toUtf8() + "\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QByteArray oldPath = qgetenv("PATH");
        // A failing QCOMPARE returns from the function at once, so the guard is set before PATH
        // changes.
        auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
        // Only this folder: without a script there is no xdg-open at all.
        qputenv("PATH", bin.path().toUtf8());
        Launcher::setHandlerForTests({});
        QCOMPARE(QCoro::waitFor(Launcher::LaunchUriAsync(QUrl(address))), opened);
        QFile asked(bin.filePath("asked"));
        QCOMPARE(asked.exists(), ran);
        if (ran) {
            QVERIFY(asked.open(QIODevice::ReadOnly));
            // printf '%s' adds no newline, so the file must match the encoded address exactly.
            QCOMPARE(QString::fromUtf8(asked.readAll()), QUrl(address).toString(QUrl::FullyEncoded));
        }
    }

    void handlerForTests()
    {
        QList<QUrl> seen;
        Launcher::setHandlerForTests([&](const QUrl &u) {
            seen << u;
            return false;
        });
        // The handler holds a reference to seen. The guard is declared later and so runs first,
        // removing the handler before the list is gone.
        auto restore = qScopeGuard([] { Launcher::setHandlerForTests({}); });
        // The handler's false is the launch result.
        QVERIFY(!QCoro::waitFor(Launcher::LaunchUriAsync(QUrl("mailto:a@b.c"))));
        QCOMPARE(seen, QList<QUrl>{QUrl("mailto:a@b.c")});
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
