// The tests' main on Windows: runs the tests, then ends the process without the libraries' exit
// code, as peruton-cli does there (EndProcess), since QtCore used from the run's worker threads
// hangs in it under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::fflush(nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  return status;  // not reached: the call above ends this process
}
