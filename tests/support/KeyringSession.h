#pragma once

#include <QByteArray>
#include <QString>

namespace Veltora::Test {

// The Secret Services a user's session may have.
enum class KeyringKind {
    Login,               // gnome-keyring with its "login" collection unlocked (the default one)
    NoDefaultCollection, // gnome-keyring unlocked with an empty password: only "session"
    LockedLogin,         // a "login" collection from an earlier session, locked now
    NoSecretService,     // a session bus where nobody offers org.freedesktop.secrets
};

const char *keyringKindName(KeyringKind kind);

// Runs one test function of this program again, in a private session bus of its own with a
// fresh gnome-keyring of the given kind and a scratch home; inside, keyringChildKind() says which.
struct KeyringChildRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    // The child ended well and reports the row as passed (not skipped).
    bool passed(const char *function, const char *tag) const;
};
KeyringChildRun runInKeyringSession(KeyringKind kind, const QString &testFunction);

// Set inside such a run.
bool isKeyringChild();
KeyringKind keyringChildKind();

} // namespace Veltora::Test
