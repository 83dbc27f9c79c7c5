#pragma once

#include "DevServer.h"
#include "data/AppGlobals.h"
#include "data/CurrentUser.h"

namespace Veltora::Test {

// Makes account the signed-in user in memory, as a finished sign-in leaves it (nothing stored).
inline void signInAs(const DevServer::TestAccount &account)
{
    Data::CurrentUser user;
    user.ID = account.uid;
    user.Password = account.token;
    user.Name = account.name;
    Data::AppGlobals::Current().setCurrentUser(user);
}

} // namespace Veltora::Test
