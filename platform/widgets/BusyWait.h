#pragma once
// Work that waits on the outside world (the network) without freezing the windows.
#include <functional>

class QProgressBar;

// Runs work on a thread of its own and returns when it ends, throwing what it threw. Meanwhile the
// windows go on painting, the busy cursor shows, bar (when given) runs without end, and the user's
// input to every window is dropped: nothing clicked or typed during the wait acts afterwards.
void RunBusy(const std::function<void()>& work, QProgressBar* bar = nullptr);
