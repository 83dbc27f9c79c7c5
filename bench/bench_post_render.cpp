// An article body from its record to a laid-out post item, timed against a plain
// Qt Quick Text showing the same HTML as rich text, in the same offscreen window.
//
//   bench_post_render
//
// Ours: one post item (as the article page hosts it) is handed each record:
// convert, reshape, build the block model, create the blocks' QML items and
// render one frame. Reference: one Text { textFormat: Text.RichText } is given
// the HTML and renders one frame. Best of several rounds each; the last line is
// the ratio.

#include "BenchCorpus.h"
#include "data/NewsSchema.h"
#include "html/HtmlQmlTypes.h"
#include "html/PostItem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using Veltora::Html::PostItem;

namespace {

constexpr int Width = 480;
constexpr int Height = 800;

struct Stage
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> post;
    std::unique_ptr<QQmlComponent> text;
    // The page hosts one post item and hands it each record; the reference is one Text.
    std::unique_ptr<QObject> postItem;
    std::unique_ptr<QObject> textItem;

    Stage()
    {
        window.resize(Width, Height);
        window.show();
        post = std::make_unique<QQmlComponent>(&engine);
        post->setData("import QtQuick\nimport Veltora 1.0\nPostItem { width: 480; height: 800 }", QUrl());
        text = std::make_unique<QQmlComponent>(&engine);
        text->setData("import QtQuick\nText { width: 480; textFormat: Text.RichText; wrapMode: Text.Wrap; "
                      "font.pixelSize: 16 }",
                      QUrl());
        if (!post->isReady() || !text->isReady())
            std::fprintf(stderr, "%s%s\n", qPrintable(post->errorString()), qPrintable(text->errorString()));
        postItem.reset(post->create());
        textItem.reset(text->create());
        qobject_cast<QQuickItem *>(postItem.get())->setParentItem(window.contentItem());
        qobject_cast<QQuickItem *>(textItem.get())->setParentItem(window.contentItem());
    }

    // One frame of the window, as the screen would show it, and the work it left
    // queued (deferred deletions, answers).
    void frame()
    {
        window.grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// The record's attached photos: the feed sends one per picture of the body, with its size.
QList<Veltora::Data::Photo> photosOf(const QString &html)
{
    QList<Veltora::Data::Photo> photos;
    static const QRegularExpression img(QStringLiteral("<img[^>]*src=\"([^\"]+)\"[^>]*width=\"(\\d+)\"[^>]*height=\"(\\d+)\""));
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        Veltora::Data::Photo p;
        p.url = m.captured(1);
        p.width = m.captured(2).toInt();
        p.height = m.captured(3).toInt();
        photos << p;
    }
    return photos;
}

void showPost(Stage &stage, const QString &html)
{
    auto *item = qobject_cast<PostItem *>(stage.postItem.get());
    item->setVisible(true);
    qobject_cast<QQuickItem *>(stage.textItem.get())->setVisible(false);
    Veltora::Data::NewsSchema record;
    record.setTitle(QStringLiteral("Заголовок статьи"));
    record.setContent(html);
    record.setPhotos(photosOf(html));
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(item, &PostItem::PostLoaded, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    item->setItem(&record);
    // A short body may be done before the loop starts.
    if (!loaded)
        loop.exec();
    stage.frame();
    item->setItem(nullptr);
}

void showText(Stage &stage, const QString &html)
{
    auto *item = qobject_cast<QQuickItem *>(stage.textItem.get());
    item->setVisible(true);
    qobject_cast<QQuickItem *>(stage.postItem.get())->setVisible(false);
    item->setProperty("text", html);
    stage.frame();
    item->setProperty("text", QString());
}

qint64 once(Stage &stage, void (*show)(Stage &, const QString &), const QStringList &docs)
{
    QElapsedTimer t;
    t.start();
    for (const QString &d : docs)
        show(stage, d);
    return t.nsecsElapsed();
}

// Best of several rounds each; the two alternate so that both meet the same load of a shared machine.
std::pair<qint64, qint64> bestPair(Stage &stage, const QStringList &docs, int rounds)
{
    qint64 ours = -1, text = -1;
    for (int r = 0; r < rounds; ++r) {
        const qint64 o = once(stage, showPost, docs);
        const qint64 t = once(stage, showText, docs);
        ours = ours < 0 ? o : std::min(ours, o);
        text = text < 0 ? t : std::min(text, t);
    }
    return {ours, text};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    Veltora::Html::registerHtmlQmlTypes();
    Stage stage;

    struct Corpus
    {
        const char *name;
        QStringList docs;
        int rounds;
    };
    const Corpus corpora[] = {{"long", {BenchCorpus::longArticle()}, 15}, {"samples", BenchCorpus::sampleArticles(), 9}};
    // Warm both paths (QML type loading, font caches) before timing.
    for (const Corpus &c : corpora)
        bestPair(stage, c.docs, 1);
    qint64 oursTotal = 0, textTotal = 0;
    for (const Corpus &c : corpora) {
        if (c.docs.isEmpty())
            continue;
        const auto [ours, text] = bestPair(stage, c.docs, c.rounds);
        oursTotal += ours;
        textTotal += text;
        std::printf("%-8s %3lld docs: post item %8.2f ms, rich Text %8.2f ms, ratio %.2f\n", c.name,
                    static_cast<long long>(c.docs.size()), ours / 1e6, text / 1e6, double(ours) / double(text));
    }
    std::printf("ratio %.2f\n", double(oursTotal) / double(textTotal));
    return 0;
}
