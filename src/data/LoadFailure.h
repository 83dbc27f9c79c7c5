#pragma once

namespace Veltora::Data {

// Why a list (a page of it, or all of it) did not arrive.
enum class LoadFailure { None = 0, Offline, Connection, Timeout, Server };

} // namespace Veltora::Data
