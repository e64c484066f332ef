// The one pair of deadlines every test waits with, for a state of its own windows or of an
// outside program (Xvfb, openbox, a child process): generous, so that a loaded machine
// passes; a state never reached still fails.
#pragma once

namespace vxtest {

constexpr int kWindowMs = 180000;  // a program, server or window comes up (the sanitizer build at load 25)
constexpr int kStateMs = 120000;   // a state a window or command reaches at once on a quiet machine

}  // namespace vxtest
