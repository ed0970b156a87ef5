// run_end.h - how a run of the verifier ends before its last stage.
//
// A stage, an idle hook or a failed start-up that ends the run has already
// written its own message and log line; it then throws RunEnded with the exit
// code the board shall see. The program's main catches it, runs Done (unless
// the run never got past start-up) and returns the code. Nothing below main
// calls exit(), so a test can run a stage in-process and catch the end.
#pragma once

namespace torvik {

inline constexpr int kExitCompleted = 0;  // every stage ran: the call-back took place
inline constexpr int kExitRefused = 1;    // every other end

struct RunEnded {
  int exitCode = kExitRefused;
};

}  // namespace torvik
