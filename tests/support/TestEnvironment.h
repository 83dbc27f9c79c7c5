#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace Veltora::Platform {
class MemoryCredentialStore;
}

namespace Veltora::Test {

// How long a test waits for work on other threads (decoding, a local HTTP answer,
// a view's next layout pass): a busy machine running the suite in parallel can
// take longer than QTRY's default five seconds.
inline constexpr int LoadTimeoutMs = 30000;

// Puts the process in a clean state for one test: application folders and
// settings under a fresh temporary directory, the server base set (or left to
// the build), connection "internet access", a memory credential store, no
// device overrides, launcher calls recorded instead of opening anything.
// Everything is undone by the destructor.
class TestEnvironment
{
public:
    explicit TestEnvironment(const QString &serverBase = QString());
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const;
    Platform::MemoryCredentialStore &credentials();
    void setServerBase(const QString &base);
    // Addresses handed to Launcher::LaunchUriAsync since the start.
    QStringList launchedUris() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Veltora::Test
