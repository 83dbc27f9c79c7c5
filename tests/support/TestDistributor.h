#pragma once

// The test server's UnifiedPush distributor, under the tests' name.
#include "PushDistributor.h"

namespace Veltora::Test {
using TestDistributor = Veltora::PushDistributor;
}
