// Ctrl+C, Ctrl+Break and the closing of the console that a command-line run
// is attached to.  Before the action begins they end the run at once, as
// they end any console program, with exit code 0xC000013A
// (STATUS_CONTROL_C_EXIT): nothing has been changed yet.  Once the
// action has begun, the run goes on to its end, its last log line and its
// exit code: an install or remove stopped half-way leaves the host's files
// in a state nobody chose.
#pragma once

namespace runbreak {

// For the whole command-line run, before anything else.
void Watch();

// The action begins.  False when a break has come already: the program is
// ending, and the action must not begin.  From here until the program
// ends, Ctrl+C and Ctrl+Break are ignored, and a closing console waits.
bool BeginAction();

}  // namespace runbreak
