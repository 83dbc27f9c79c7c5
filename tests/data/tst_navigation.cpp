/*
 * Exercises page navigation, links and the command classes by driving the static
 * NavigationServices against a real NavigationFrame. Page types are registered once. After that
 * each run gets a new frame, which a test must pass to NavigationServices::Initialize before
 * navigating to a page can have an effect. Results are read from the NavigatedToPage signal and
 * from the frame's own SourcePageType and CurrentParameter, while links end in a Launcher handler
 * set by the test. The service and that handler outlive a single test, so both are reset after
 * every run.
 */
#include "data/Commands.h"
#include "data/JsonReader.h"
#include "data/NavigationServices.h"

#include "platform/Launcher.h"
#include "platform/Page.h"

#include <QQuickItem>

#include "platform/NavigationFrame.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora::Data;
using Veltora::Platform::Launcher;
using Veltora::Platform::NavigationFrame;
using Veltora::Platform::Page;

Q_DECLARE_METATYPE(Veltora::Data::NavigationType)

namespace {
// Minimal INavigable whose answer a test sets through the public field. A new one holds nullopt,
// meaning it has nowhere to go.
class Navigable : public INavigable
{
public:
    std::optional<NavigationInfo> info;
    std::optional<NavigationInfo> getNavigationInfo() const override { return info; }
    void setNavigationInfo(const std::optional<NavigationInfo> &i) override { info = i; }
};
} // namespace

// QtTest runs the private slots by name. A slot ending in _data fills the table for the slot it is
// named after, and init and cleanup then run around each row, not just once per function.
class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enumerationValues();
    void recordsDefaultsAndJson();
    void safeParse_data();
    void safeParse();
    void fromPage();
    void uninitialisedGoesNowhere();
    void navigateByName_data();
    void navigateByName();
    void goBack();
    void navigateToNavigable();
    void navigateToUri();
    void commands();

private:
    // Owned here; NavigationServices only receives the raw pointer through Initialize.
    std::unique_ptr<NavigationFrame> m_frame;
};

// Only these three names can be navigated to. navigateByName counts on GamesPage not being among
// them.
void TestNavigation::initTestCase()
{
    for (const char *name : {"NewsPage", "Profile", "Settings"}) {
        const QString type = QString::fromLatin1(name);
        // The factory is kept beyond this loop pass, so it captures the name by value; a reference
        // would dangle.
        NavigationFrame::registerPageType(type, [type] { return new Page(type); });
    }
}

void TestNavigation::init()
{
    m_frame = std::make_unique<NavigationFrame>();
}

void TestNavigation::cleanup()
{
    // The service is reset while the frame it was given still exists, and only then is the frame
    // destroyed.
    NavigationServices::resetForTests();
    m_frame.reset();
    // Test handlers capture local variables by reference, so one left in place would write to dead
    // variables at the next launch.
    Launcher::setHandlerForTests({});
}

void TestNavigation::enumerationValues()
{
    // The numbers matter beyond C++: an enum is written to JSON as its number, as
    // recordsDefaultsAndJson checks, so reordering the values would change the meaning of stored
    // data.
    QCOMPARE(int(PostNavigationType::Unknown), 0);
    QCOMPARE(int(PostNavigationType::Article), 1);
    QCOMPARE(int(PostNavigationType::ToComment), 2);
    QCOMPARE(int(PostNavigationType::FromReply), 3);
    QCOMPARE(int(FrameType::Left), 0);
    QCOMPARE(int(FrameType::Right), 1);
    QCOMPARE(int(Enums::DoReload::No), 0);
    QCOMPARE(int(DoReload::Yes), 1);
    QCOMPARE(int(Enums::PostLoadType::All), 0);
    QCOMPARE(int(PostLoadType::Post), 1);
    QCOMPARE(int(PostLoadType::Comments), 2);
    QCOMPARE(int(NavigationType::Page), 0);
    QCOMPARE(int(NavigationType::DeepLink), 1);
}

void TestNavigation::recordsDefaultsAndJson()
{
    const PageConfig config;
    // isNull is stricter than isEmpty: a default of "" would fail here.
    QVERIFY(config.URL.isNull());
    QCOMPARE(config.Reload, DoReload::No);
    const PostNavigation nav;
    QCOMPARE(nav.NavType, PostNavigationType::Unknown);

    PostNavigation toComment;
    toComment.PostID = "10";
    toComment.CommentID = "20";
    toComment.NavType = PostNavigationType::ToComment;
    const QJsonObject json = Json::toJson(toComment);
    // ToComment must appear as the number 2, not as its name.
    QCOMPARE(json.value("NavType"), QJsonValue(2));
    QCOMPARE(*Json::read<PostNavigation>(Json::write(toComment)), toComment);

    // Carried as a page parameter.
    const QVariant parameter = QVariant::fromValue(toComment);
    QCOMPARE(parameter.value<PostNavigation>(), toComment);

    PageConfig feed;
    feed.URL = "/client/main/get_all.php?isuwp=1";
    feed.CacheKey = "maincache";
    feed.Reload = DoReload::Yes;
    QCOMPARE(*Json::read<PageConfig>(Json::write(feed)), feed);
}

void TestNavigation::safeParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::newRow("exact DeepLink") << "DeepLink" << int(NavigationType::DeepLink);
    QTest::newRow("lower case") << "deeplink" << int(NavigationType::Page);
    QTest::newRow("empty") << "" << int(NavigationType::Page);
    QTest::newRow("Page") << "Page" << int(NavigationType::Page);
    // Only the exact text DeepLink gives DeepLink; anything else falls back to Page. This row and
    // the next catch a looser parser: combining the keys gives 0|1 = 1, and reading "1" as a
    // number also gives 1, which is DeepLink.
    QTest::newRow("combined keys") << "Page|DeepLink" << int(NavigationType::Page);
    QTest::newRow("number") << "1" << int(NavigationType::Page);
    QTest::newRow("scoped") << "NavigationType::DeepLink" << int(NavigationType::Page);
}

void TestNavigation::safeParse()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QCOMPARE(int(NavigationInfo::SafeParse(text)), type);
}

void TestNavigation::fromPage()
{
    const NavigationInfo info = NavigationInfo::FromPage("Veltora.Views.Settings", true);
    // The dotted name is kept whole, not cut down to its last part.
    QCOMPARE(info.TargetPage, QStringLiteral("Veltora.Views.Settings"));
    QCOMPARE(info.Type, NavigationType::Page);
    QVERIFY(info.IncludeState);
    QVERIFY(info.TargetUri.isEmpty());
}

void TestNavigation::uninitialisedGoesNowhere()
{
    // events() has to work before Initialize, or a listener could not connect early. The frame
    // exists here but was never handed over, so it must stay empty.
    QSignalSpy spy(NavigationServices::events(), &NavigationEvents::NavigatedToPage);
    QVERIFY(!NavigationServices::IsInitialized());
    NavigationServices::NavigateToPage("NewsPage", QStringLiteral("x"));
    QVERIFY(!NavigationServices::CanGoBack());
    QVERIFY(!NavigationServices::CanGoForward());
    NavigationServices::GoBack();
    QCOMPARE(spy.count(), 0);
    QVERIFY(m_frame->SourcePageType().isEmpty());
}

void TestNavigation::navigateByName_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("navigates");
    QTest::newRow("registered page") << "Profile" << true;
    QTest::newRow("no such page") << "GamesPage" << false;
    QTest::newRow("lower case name") << "profile" << false;
    QTest::newRow("empty name") << "" << false;
}

void TestNavigation::navigateByName()
{
    QFETCH(QString, page);
    QFETCH(bool, navigates);
    NavigationServices::Initialize(m_frame.get());
    QVERIFY(NavigationServices::IsInitialized());
    QSignalSpy spy(NavigationServices::events(), &NavigationEvents::NavigatedToPage);

    NavigationServices::NavigateToPage(page, QStringLiteral("UserID=42"));
    QCOMPARE(spy.count(), navigates ? 1 : 0);
    // The frame is new for each row, so a refused name leaves it with no page at all.
    QCOMPARE(m_frame->SourcePageType(), navigates ? page : QString());
    if (navigates) {
        // The signal and the frame must agree on both the page and its parameter.
        QCOMPARE(spy.first().at(0).toString(), page);
        QCOMPARE(spy.first().at(1).value<QVariant>().toString(), QStringLiteral("UserID=42"));
        QCOMPARE(m_frame->CurrentParameter().toString(), QStringLiteral("UserID=42"));
    }
}

void TestNavigation::goBack()
{
    NavigationServices::Initialize(m_frame.get());
    QSignalSpy spy(NavigationServices::events(), &NavigationEvents::NavigatedToPage);
    NavigationServices::GoBack(); // empty back stack
    QCOMPARE(spy.count(), 0);

    NavigationServices::NavigateToPage("NewsPage", 1);
    NavigationServices::NavigateToPage("Settings", 2);
    QVERIFY(NavigationServices::CanGoBack());
    // Drops the two forward navigations, so that the count and first() below concern GoBack alone.
    spy.clear();
    NavigationServices::GoBack();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("NewsPage"));
    // Going back restores the parameter the page was first opened with, 1, not the 2 given to
    // Settings.
    QCOMPARE(spy.first().at(1).value<QVariant>().toInt(), 1);
    QCOMPARE(m_frame->SourcePageType(), QStringLiteral("NewsPage"));

    // The frame going away leaves the service uninitialised, not dangling.
    m_frame.reset();
    QVERIFY(!NavigationServices::IsInitialized());
    // There is nothing to compare here: the call passes by returning without touching the
    // destroyed frame.
    NavigationServices::NavigateToPage("NewsPage");
}

void TestNavigation::navigateToNavigable()
{
    NavigationServices::Initialize(m_frame.get());
    QSignalSpy spy(NavigationServices::events(), &NavigationEvents::NavigatedToPage);

    // The cast selects the INavigable overload, since NavigateTo also takes a QUrl. A null pointer
    // and an object without info are both ignored.
    NavigationServices::NavigateTo(static_cast<INavigable *>(nullptr));
    Navigable none;
    NavigationServices::NavigateTo(&none);
    QCOMPARE(spy.count(), 0);

    Navigable withState;
    withState.info = NavigationInfo::FromPage("Settings", true);
    NavigationServices::NavigateTo(&withState);
    QCOMPARE(spy.count(), 1);
    // With IncludeState set, the parameter is the INavigable pointer itself, not a copy of the
    // object, so the object has to outlive its use by the frame.
    QCOMPARE(m_frame->CurrentParameter().value<INavigable *>(), static_cast<INavigable *>(&withState));

    Navigable withoutState;
    withoutState.info = NavigationInfo::FromPage("Profile", false);
    NavigationServices::NavigateTo(&withoutState);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_frame->SourcePageType(), QStringLiteral("Profile"));
    // Without IncludeState the parameter is an invalid QVariant, which also shows that the pointer
    // from the previous navigation is not carried over.
    QVERIFY(!m_frame->CurrentParameter().isValid());

    QList<QUrl> launched;
    Launcher::setHandlerForTests([&](const QUrl &u) {
        launched.append(u);
        return true;
    });
    Navigable link;
    link.info = NavigationInfo{};
    link.info->Type = NavigationType::DeepLink;
    link.info->TargetUri = QUrl("https://site.ru/registration");
    NavigationServices::NavigateTo(&link);
    // Nothing is awaited, so the handler must already have run when NavigateTo returns. The signal
    // count stays at 2 because a link bypasses the frame.
    QCOMPARE(launched, QList<QUrl>{QUrl("https://site.ru/registration")});
    QCOMPARE(spy.count(), 2);

    Navigable bad;
    bad.info = NavigationInfo{};
    // 7 lies outside the two known values, 0 and 1. It must throw rather than be treated as a
    // page.
    bad.info->Type = NavigationType(7);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NavigationServices::NavigateTo(&bad));
}

void TestNavigation::navigateToUri()
{
    int calls = 0;
    Launcher::setHandlerForTests([&](const QUrl &) {
        ++calls;
        return false; // the result is ignored
    });
    // waitFor blocks until the task finishes. An empty URL completes without reaching the
    // launcher, so the count stays 0.
    QCoro::waitFor(NavigationServices::NavigateTo(QUrl()));
    QCOMPARE(calls, 0);
    QCoro::waitFor(NavigationServices::NavigateTo(QUrl("http://site.ru/")));
    QCOMPARE(calls, 1);
}

void TestNavigation::commands()
{
    int runs = 0;
    bool allowed = false;
    // DCommand checks its predicate again inside Execute, so a refused call does nothing. The
    // predicate is asked each time, which is why changing the captured flag is enough.
    DCommand guarded([&] { ++runs; }, [&] { return allowed; });
    QVERIFY(!guarded.CanExecute({}));
    guarded.Execute({});
    QCOMPARE(runs, 0);
    allowed = true;
    guarded.Execute({});
    QCOMPARE(runs, 1);

    QVariant seen;
    // Spelling out the std::function type picks the constructor whose action receives the
    // parameter.
    DCommand withParameter(std::function<void(const QVariant &)>([&](const QVariant &p) { seen = p; }));
    QVERIFY(withParameter.CanExecute({}));
    withParameter.Execute(5);
    QCOMPARE(seen.toInt(), 5);
    QSignalSpy changed(&withParameter, &CommandBase::CanExecuteChanged);
    withParameter.FirePropertyChanged();
    QCOMPARE(changed.count(), 1);

    QString got;
    // Unlike DCommand, RelayCommand and DelegateCommand only report the predicate; Execute runs
    // even when it says no. Callers must ask CanExecute themselves.
    RelayCommand<QString> relay([&](QString s) { got = s; }, [] { return false; });
    QVERIFY(!relay.CanExecute({}));
    relay.Execute(QStringLiteral("runs anyway"));
    QCOMPARE(got, QStringLiteral("runs anyway"));
    // A missing action is rejected on construction, whereas the empty DelegateCommand below is
    // accepted and its Execute does nothing.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RelayCommand<int>(std::function<void(int)>()));

    int delegateRuns = 0;
    DelegateCommand delegate([&] { ++delegateRuns; }, [] { return false; });
    QVERIFY(!delegate.CanExecute({}));
    delegate.Execute(QStringLiteral("ignored"));
    QCOMPARE(delegateRuns, 1);
    DelegateCommand empty({});
    QVERIFY(empty.CanExecute({}));
    empty.Execute({});
    QSignalSpy delegateChanged(&delegate, &CommandBase::CanExecuteChanged);
    // Named differently from FirePropertyChanged above, but it emits the same CanExecuteChanged
    // signal.
    delegate.RaiseCanExecuteChanged();
    QCOMPARE(delegateChanged.count(), 1);
}

// The test class is defined in a source file, so its moc output has to be included after the
// class.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
