// The system's extension starts across processes: one extension per configuration whoever starts
// it, and a stop that reaches an extension before it answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "network_extension/ExtensionProcessLauncher.h"
#include "testing/TestDevice.h"

namespace {

constexpr char kIdentifier[] = "5A4F1D3C-0000-4000-8000-000000000001";

// The extension's process as the system recorded it.
pid_t recordedProcess(const vtest::TestDevice& device) {
  pid_t pid = 0;
  std::ifstream(device.dataDirectory() + "/system/vpn/extensions/" + kIdentifier + ".session") >>
      pid;
  return pid;
}

TEST(ExtensionProcessLauncherTest, RacingStartsFromProcessesSpawnOneExtensionThatAStopEnds) {
  vtest::TemporaryDirectory scratch;
  vtest::TestDevice device;
  // The extensions' parents exit first: their orphans come to this process, which reaps them.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // An extension that says nothing: it waits, holding what it was handed.
  const std::string executable = scratch.path() + "/extension";
  std::ofstream(executable) << "#!/bin/sh\nexec sleep 120\n";
  std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> starters;
  for (int i = 0; i < 4; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 0) ::_exit(3);  // all start once the pipe closes
      ne::ExtensionProcessLauncher launcher(executable);
      ne::ProviderStartRequest request;
      request.configurationIdentifier = kIdentifier;
      // Only a start that spawned succeeds: the others find the record held and nobody answering.
      ::_exit(launcher.startProvider(request) ? 0 : 1);
    }
    starters.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  int spawned = 0;
  for (pid_t starter : starters) {
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(WIFEXITED(status));
    spawned += WEXITSTATUS(status) == 0;
  }
  ASSERT_EQ(spawned, 1) << "one extension per configuration";
  const pid_t extension = recordedProcess(device);
  ASSERT_GT(extension, 1);

  // It never answered on a socket; the record still names it, so the system ends it.
  EXPECT_EQ(ne::ExtensionProcessLauncher::recordedConfigurations(),
            std::vector<std::string>{kIdentifier});
  EXPECT_TRUE(ne::ExtensionProcessLauncher::stopRecorded(kIdentifier));
  int status = 0;
  ASSERT_EQ(::waitpid(extension, &status, 0), extension);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // Nothing holds the record any more: a second stop finds nothing running and removes it.
  EXPECT_FALSE(ne::ExtensionProcessLauncher::stopRecorded(kIdentifier));
  EXPECT_TRUE(ne::ExtensionProcessLauncher::recordedConfigurations().empty());
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
