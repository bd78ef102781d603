/*
 * Checks that the hook given to SetBeepHook receives each MessageBeep's value until it is reset to
 * nullptr.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Forms.h"

using namespace qyr;

TEST(MessageBeep, TheHookReceivesEveryBeepUntilItIsCleared) {
  std::vector<uint32_t> beeps;
  SetBeepHook([&](uint32_t t) { beeps.push_back(t); });
  // Without an argument the hook receives 0.
  MessageBeep();
  MessageBeep(0x30);
  SetBeepHook(nullptr);
  MessageBeep();  // the bell again, not the hook
  EXPECT_EQ(beeps, (std::vector<uint32_t>{0, 0x30}));
}
