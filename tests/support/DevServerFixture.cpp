/*
 * Ties a listening test server to an object's lifetime; the client's base is set only once a port
 * is bound, and cleared only if it was set here.
 */
#include "DevServerFixture.h"

#include "NetworkThreads.h"

#include "platform/ServerAddress.h"

namespace Veltora::Test {

DevServerFixture::DevServerFixture(bool pointClientAtIt)
    : m_server(std::make_unique<Veltora::DevServer>())
{
    settleNetworkThreadsAtExit();
    m_server->listen(0);
    if (pointClientAtIt && m_server->port() != 0) {
        Platform::setServerBaseForTests(m_server->baseUrl());
        m_pointed = true;
    }
}

DevServerFixture::~DevServerFixture()
{
    if (m_pointed)
        Platform::setServerBaseForTests(QString());
}

} // namespace Veltora::Test
