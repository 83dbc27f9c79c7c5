// glib's headers use "signals" as a name: they come before Qt's keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "SessionKeyring.h"

#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrent>

namespace Veltora::Platform {

namespace {

// QtKeychain's schema: its reads match these attributes whatever the collection.
const SecretSchema *keychainSchema()
{
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Runs on a pool thread: libsecret's blocking call has a main loop of its own.
bool storeBlocking(const QByteArray &service, const QByteArray &key, const QByteArray &password, GCancellable *cancellable)
{
    GError *error = nullptr;
    const gboolean stored = secret_password_store_sync(keychainSchema(), SECRET_COLLECTION_SESSION, service.constData(),
                                                       password.constData(), cancellable, &error, "user", key.constData(),
                                                       "server", service.constData(), "type", "plaintext", nullptr);
    if (error) {
        qWarning("SessionKeyring: %s", error->message);
        g_error_free(error);
    }
    return stored;
}

} // namespace

QCoro::Task<bool> SessionKeyring::store(QString service, QString key, QString password, std::chrono::milliseconds timeout)
{
    if (service.isEmpty() || key.isEmpty())
        co_return false;
    GCancellable *cancellable = g_cancellable_new();
    // A Secret Service that stops answering ends the wait, like QtKeychain's own time-out.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [cancellable] { g_cancellable_cancel(cancellable); });
    deadline.start(timeout);
    g_object_ref(cancellable);
    QFuture<bool> done = QtConcurrent::run([service = service.toUtf8(), key = key.toUtf8(), secret = password.toUtf8(), cancellable] {
        const bool stored = storeBlocking(service, key, secret, cancellable);
        g_object_unref(cancellable);
        return stored;
    });
    const bool stored = co_await done;
    deadline.stop();
    g_object_unref(cancellable);
    co_return stored;
}

} // namespace Veltora::Platform
