#include "html/HtmlQmlTypes.h"
#include "html/ScrollableTextBlock.h"
#include "data/CommentsSchema.h"
#include "framework/WindowBounds.h"

#include "TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using namespace Veltora;
using Html::ScrollableTextBlock;

namespace {

QString plainOf(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

// The addresses the rich text links to, in order.
QStringList linksOf(const QString &rich)
{
    QStringList out;
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(rich); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

class TestScrollableTextBlock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Html::registerHtmlQmlTypes(); }

    void richText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QStringList>("links");

        QTest::newRow("address between two words")
            << "see www.example.com now" << "see www.example.com now" << QStringList{"www.example.com"};
        QTest::newRow("picture line between two lines leaves no empty line")
            << "first\r\nhttp://h/p.jpg\r\nthird" << "first\nthird" << QStringList{};
        QTest::newRow("markup in a comment is text")
            << "<b>x</b> & y" << "<b>x</b> & y" << QStringList{};
        QTest::newRow("line feeds become line breaks") << "a\nb\rc" << "a\nb\nc" << QStringList{};
    }
    void richText()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QStringList, links);
        const QString rich = ScrollableTextBlock::GenRichTextBlock(text);
        QCOMPARE(plainOf(rich), plain);
        QCOMPARE(linksOf(rich), links);
    }

    void mosaicBox_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("level");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("400 at level 2") << 400.0 << 2 << QSizeF(356, 227.84);
        QTest::newRow("1000 is capped at 500") << 1000.0 << 2 << QSizeF(500, 320);
    }
    void mosaicBox()
    {
        QFETCH(double, window);
        QFETCH(int, level);
        QFETCH(QSizeF, box);
        QCOMPARE(ScrollableTextBlock::MosaicBox(ScrollableTextBlock::FirstLayoutWidth(window, level)), box);
    }

    // The control in a window: text pieces and the mosaic of the record's pictures.
    void rendersInQml()
    {
        Test::TestEnvironment env;
        Controls::WindowBounds::setForTests(QRectF(0, 0, 400, 800));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nScrollableTextBlock { width: 380 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *block = qobject_cast<ScrollableTextBlock *>(object.get());
        QVERIFY(block);
        Data::CommentsSchema comment;
        comment.setComLevel(2);
        Data::Photo p;
        p.turl = QStringLiteral("http://h/p.jpg");
        p.width = 800;
        p.height = 600;
        comment.setPhotos({p});
        block->setDataContext(&comment);
        block->setCommentID(QStringLiteral("42"));
        block->setText(QStringLiteral("Текст комментария"));
        QCOMPARE(block->Pieces().size(), 1);
        QCOMPARE(block->Cells().size(), 1);
        QCOMPARE(block->MosaicWidth(), 356.0);
        Controls::WindowBounds::setForTests(std::nullopt);
    }
};

QTEST_MAIN(TestScrollableTextBlock)
#include "tst_ScrollableTextBlock.moc"
