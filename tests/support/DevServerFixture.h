#pragma once

#include "DevServer.h"

#include <QString>
#include <memory>

namespace Veltora::Test {

// Starts the test server on a free port of 127.0.0.1 and points the client's server base at
// it; the destructor stops the server and clears the base again. One line in a test:
//     Veltora::Test::DevServerFixture site;
//     ... site->journalFor("/client/main/login.php") ...
class DevServerFixture
{
public:
    explicit DevServerFixture(bool pointClientAtIt = true);
    ~DevServerFixture();
    DevServerFixture(const DevServerFixture &) = delete;
    DevServerFixture &operator=(const DevServerFixture &) = delete;

    Veltora::DevServer &server() { return *m_server; }
    Veltora::DevServer *operator->() { return m_server.get(); }
    QString base() const { return m_server->baseUrl(); }
    QString url(const QString &pathAndQuery) const { return m_server->url(pathAndQuery); }
    bool ok() const { return m_server->port() != 0 && m_server->dataLoaded(); }

private:
    std::unique_ptr<Veltora::DevServer> m_server;
    bool m_pointed = false;
};

} // namespace Veltora::Test
