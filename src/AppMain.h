#pragma once

#include <functional>

namespace Veltora::Views {

class App;

// The whole process: the application object, the single-instance hand-over, the QML types
// and the shell, then the event loop. `started` (when given) sees the application object
// before its start runs.
int runApplication(int &argc, char **argv, const std::function<void(App &)> &started = {});

} // namespace Veltora::Views
