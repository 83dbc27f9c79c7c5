// The article page's view model and the comment lists' one: lazy models, set-if-different
// properties, and the article and comment loads run together.
#include "Views/CommentsListViewModel.h"
#include "Views/PostViewModels.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>


using namespace Veltora;

namespace {

// Lets a held load go on.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // All held loads wait on this one signal, so a single emission resumes every load that is
    // waiting at that moment.
    void released();
};

// A data source whose loads wait for the gate and note when they start and end.
template<class T>
class HeldSource : public Data::IDataSource<T>
{
public:
    // The log and the gate are borrowed, not owned. Rig declares both ahead of its sources, so
    // they are destroyed after them.
    HeldSource(QString name, QStringList *log, Gate *gate) : m_name(std::move(name)), m_log(log), m_gate(gate) {}
    // Read once when a load starts, so a test has to set it before calling LoadPostComments; a
    // change while the load is held has no effect on it.
    bool fails = false;

    QCoro::Task<std::optional<Data::ItemList<T>>> LoadData() override { return load(QStringLiteral("load")); }
    QCoro::Task<std::optional<Data::ItemList<T>>> Refresh() override { return load(QStringLiteral("refresh")); }
    void setURL(const QString &) override {}

private:
    // QCoro tasks start eagerly: the body runs up to the co_await before the caller gets its task
    // back. The start entry is therefore in the log as soon as LoadData or Refresh returns, while
    // the "done" entry needs the gate.
    QCoro::Task<std::optional<Data::ItemList<T>>> load(QString kind)
    {
        // Everything needed after the wait is copied into locals first, so the resumed part reads
        // no member and doesn't depend on the source object still being there.
        QStringList *log = m_log;
        const QString name = m_name;
        const bool fail = fails;
        log->append(name + QLatin1Char(' ') + kind);
        Gate *gate = m_gate.data();
        co_await qCoro(gate, &Gate::released);
        log->append(name + QStringLiteral(" done"));
        if (fail)
            co_return std::nullopt;
        // One default-made item, which is where the counts of 1 in loadTypes and
        // failedLoadHidesTheProgress come from.
        Data::ItemList<T> items{QSharedPointer<T>::create()};
        co_return items;
    }

    QString m_name;
    QStringList *m_log;
    QPointer<Gate> m_gate;
};

// Swaps the real data source for the one handed in. The rig keeps a share of the same source, so a
// test can still change it, for example set its fails flag, after the model has taken it.
class StubArticleModel : public Views::ArticleViewModel
{
public:
    StubArticleModel(std::shared_ptr<Data::IDataSource<Data::NewsSchema>> source, QObject *parent)
        : ArticleViewModel(parent), m_source(std::move(source))
    {
    }

protected:
    std::shared_ptr<Data::IDataSource<Data::NewsSchema>> CreateDataSource() override { return m_source; }

private:
    std::shared_ptr<Data::IDataSource<Data::NewsSchema>> m_source;
};

class StubCommentsModel : public Views::CommentsViewModel
{
public:
    StubCommentsModel(std::shared_ptr<Data::IDataSource<Data::CommentsSchema>> source, QObject *parent)
        : CommentsViewModel(parent), m_source(std::move(source))
    {
    }

protected:
    std::shared_ptr<Data::IDataSource<Data::CommentsSchema>> CreateDataSource() override { return m_source; }

private:
    std::shared_ptr<Data::IDataSource<Data::CommentsSchema>> m_source;
};

} // namespace

class tst_PostViewModels : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Declaration order matters here: members are destroyed from the last to the first, so the
        // models go before the sources, and the sources before the gate and the log they point to.
        QStringList log;
        Gate gate;
        std::shared_ptr<HeldSource<Data::NewsSchema>> article;
        std::shared_ptr<HeldSource<Data::CommentsSchema>> comments;
        std::unique_ptr<Views::PostViewModels> models;
        // The stubs are set before anything reads PostModel() or CommentsModel(), because a first
        // read makes a default model. Each stub has the view model as its QObject parent and is
        // deleted with it, so the rig keeps no pointer of its own.
        Rig()
        {
            article = std::make_shared<HeldSource<Data::NewsSchema>>(QStringLiteral("article"), &log, &gate);
            comments = std::make_shared<HeldSource<Data::CommentsSchema>>(QStringLiteral("comments"), &log, &gate);
            models = std::make_unique<Views::PostViewModels>();
            models->setPostModel(new StubArticleModel(article, models.get()));
            models->setCommentsModel(new StubCommentsModel(comments, models.get()));
        }
        // The bar belongs to the article model even when the comments alone are loading, so this
        // one reading serves each load type.
        Data::Visibility progress() const { return models->PostModel()->ProgressBarVisibility(); }
    };

private slots:
    void modelsAreMadeOnceOnFirstRead()
    {
        Views::PostViewModels models;
        Views::ArticleViewModel *post = models.PostModel();
        QVERIFY(post);
        QCOMPARE(models.PostModel(), post);
        QCOMPARE(models.SelectedItem(), post); // the initial selection is the article model
        Views::CommentsViewModel *comments = models.CommentsModel();
        QVERIFY(comments);
        QCOMPARE(models.CommentsModel(), comments);
        QCOMPARE(models.CommentText(), QString(""));
        // QString compares null and empty as equal, so the comparison above would pass for a null
        // string too; this check tells them apart.
        QVERIFY(!models.CommentText().isNull());
        QCOMPARE(models.UploadProgressVisibility(), Data::Visibility::Collapsed);
        QCOMPARE(models.SelectedPhotos()->count(), 0);

        Views::CommentsListViewModel list;
        QCOMPARE(list.CommentsModel(), list.CommentsModel());
    }

    // Each "initial" must be the value a new view model already has, because the test sets it
    // first and expects no signal. "other" has to differ from it.
    void propertiesNotifyOnlyOnChange_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("other");
        QTest::newRow("CommentText") << QByteArray("CommentText") << QVariant(QString("")) << QVariant(QStringLiteral("Привет"));
        QTest::newRow("ReplyToText") << QByteArray("ReplyToText") << QVariant(QString("")) << QVariant(QStringLiteral("Ответ для Анны"));
        QTest::newRow("IsSendButtonEnabled") << QByteArray("IsSendButtonEnabled") << QVariant(false) << QVariant(true);
        QTest::newRow("ReplyToVisibility") << QByteArray("ReplyToVisibility") << QVariant::fromValue(Data::Visibility::Collapsed)
                                           << QVariant::fromValue(Data::Visibility::Visible);
        QTest::newRow("UploadProgressVisibility") << QByteArray("UploadProgressVisibility")
                                                  << QVariant::fromValue(Data::Visibility::Collapsed)
                                                  << QVariant::fromValue(Data::Visibility::Visible);
        QTest::newRow("UploadProgressValue") << QByteArray("UploadProgressValue") << QVariant(0.0) << QVariant(120.5);
    }
    void propertiesNotifyOnlyOnChange()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, initial);
        QFETCH(QVariant, other);
        Views::PostViewModels models;
        QSignalSpy changed(&models, &Data::BindableBase::PropertyChanged);
        // setProperty returns true just for a property declared with Q_PROPERTY. A misspelt name
        // would make a dynamic property and return false, so these checks also guard the names in
        // the table.
        QVERIFY(models.setProperty(name, initial));
        QCOMPARE(changed.count(), 0);
        QVERIFY(models.setProperty(name, other));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QString::fromLatin1(name));
        QVERIFY(models.setProperty(name, other));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(models.property(name), other);
    }

    void selectionNotifiesOnlyOnChange()
    {
        Views::PostViewModels models;
        QSignalSpy changed(&models, &Views::PostViewModels::SelectedItemChanged);
        // The article model is already the initial selection, so setting it again is no change.
        models.setSelectedItem(models.PostModel());
        QCOMPARE(changed.count(), 0);
        QObject other;
        models.setSelectedItem(&other);
        QCOMPARE(changed.count(), 1);
    }

    // Type 0 asks for both loads, 1 for the article, 2 for the comments, and 5 stands for a number
    // outside that range. The refresh flag picks Refresh() over LoadData(), which shows in the log
    // as "refresh" or "load". In the rows for both, the article comes first, and the order is
    // compared too.
    void loadTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QStringList>("startedBeforeRelease");
        QTest::newRow("both at once") << 0 << true << QStringList{"article refresh", "comments refresh"};
        QTest::newRow("both, plain") << 0 << false << QStringList{"article load", "comments load"};
        QTest::newRow("article only") << 1 << true << QStringList{"article refresh"};
        QTest::newRow("comments only") << 2 << false << QStringList{"comments load"};
        QTest::newRow("unknown type") << 5 << true << QStringList{};
    }
    void loadTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, refresh);
        QFETCH(QStringList, startedBeforeRelease);
        Rig rig;
        QSignalSpy progress(rig.models->PostModel(), &Data::ArticleBaseObject::ProgressBarVisibilityChanged);
        // Brings the bar to a known state and drops the signals this caused, so the count below
        // covers the load alone.
        rig.models->PostModel()->setProgressBarVisibility(Data::Visibility::Collapsed);
        progress.clear();
        QCoro::Task<> load = rig.models->LoadPostComments(type, refresh);
        // Every load the type asks for has started before any answer came.
        QCOMPARE(rig.log, startedBeforeRelease);
        QCOMPARE(rig.progress(), type == 5 ? Data::Visibility::Collapsed : Data::Visibility::Visible);
        emit rig.gate.released();
        // Runs the event loop until the task is finished, so the log and the models can be read
        // right after it.
        QCoro::waitFor(std::move(load));
        // The right side is a bool turned into a number: 1 if the article load was started in
        // either form, else 0. For type 2 the log holds comment entries alone, so 0 is expected.
        QCOMPARE(rig.log.count(QStringLiteral("article done")), int(startedBeforeRelease.contains(QStringLiteral("article refresh"))
                                                                      || startedBeforeRelease.contains(QStringLiteral("article load"))));
        QCOMPARE(rig.progress(), Data::Visibility::Collapsed);
        QVERIFY(progress.count() >= 1); // shown and hidden again (an unknown type too)
        if (type == 0 || type == 2)
            QCOMPARE(rig.models->CommentsModel()->Comments()->count(), 1);
        if (type == 0 || type == 1)
            QCOMPARE(rig.models->PostModel()->Items()->count(), 1);
    }

    void failedLoadHidesTheProgress()
    {
        Rig rig;
        // Makes the article source answer with nullopt while the comments source still returns its
        // item.
        rig.article->fails = true;
        QCoro::Task<> load = rig.models->LoadPostComments(0, true);
        QCOMPARE(rig.progress(), Data::Visibility::Visible);
        emit rig.gate.released();
        QCoro::waitFor(std::move(load));
        QCOMPARE(rig.progress(), Data::Visibility::Collapsed);
        QCOMPARE(rig.models->PostModel()->StatusVisibility(), Data::Visibility::Visible);
        // The other load still came through.
        QCOMPARE(rig.models->CommentsModel()->Comments()->count(), 1);
    }

    void modelGoneWhileLoadsAreHeld()
    {
        Rig rig;
        QCoro::Task<> load = rig.models->LoadPostComments(0, true);
        // Frees the view model and both stub models while the two loads are suspended. The
        // sources, the gate and the log stay alive in the rig, so the loads can still resume and
        // finish.
        rig.models.reset();
        emit rig.gate.released();
        QCoro::waitFor(std::move(load)); // nothing touched the freed models
        // Shows that the held article load really was resumed after the models were gone; without
        // it the test would also pass if nothing had run.
        QCOMPARE(rig.log.count(QStringLiteral("article done")), 1);
    }
};

QTEST_MAIN(tst_PostViewModels)
#include "tst_PostViewModels.moc"
