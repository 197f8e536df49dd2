// The program's entry: console set-up, the member store's start-up step,
// then the launch sequence, which ends the process.
#include "launcher/launcher.h"
#include "memberstore/memberstore.h"
#include "platform/platform.h"

void LauncherMain() {
  Check(ConsoleSetup());
  NoticeSwitch();
  RunLaunchSequence();
}
