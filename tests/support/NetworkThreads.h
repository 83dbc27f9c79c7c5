#pragma once

namespace Veltora::Test {

// Qt's HTTP thread frees a finished exchange through calls it queues to itself. When a
// manager goes while such calls are still queued, it stops the thread and they are
// dropped: a leak that the sanitizer run reports at exit, now and then, after a suite
// whose last request ended just before. Registered once, this ends the client's calls and
// then waits, as the application goes and before its managers do, until every network
// thread of the process sleeps, which it does only with nothing left in its queue.
void settleNetworkThreadsAtExit();

} // namespace Veltora::Test
