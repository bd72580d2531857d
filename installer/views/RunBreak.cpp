#include "RunBreak.h"

#include <windows.h>

namespace {

// The handler runs on a thread of its own, which the system starts for
// each event, while the run goes on.
enum : LONG { kBeforeAction, kBreaking, kInAction };
volatile LONG g_state = kBeforeAction;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    // Before the action the program ends here, with the code Windows gives
    // a program ended by Ctrl+C: not with the system's handler, which in
    // some environments (Wine) ends it with 0, a success to any deployment
    // tool.
    const LONG state = InterlockedCompareExchange(&g_state, kBreaking, kBeforeAction);
    if (state != kInAction)
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;  // ignored: the run goes on
    // The console is closing (or the session ending): the system ends the
    // program as soon as this handler returns, and in any case after its
    // own time-out.  It never returns: the run goes on to its end and ends
    // the program with its own exit code.
    for (;;)
        Sleep(INFINITE);
}

}  // namespace

namespace runbreak {

void Watch() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool BeginAction()
{
    return InterlockedCompareExchange(&g_state, kInAction, kBeforeAction) == kBeforeAction;
}

}  // namespace runbreak
