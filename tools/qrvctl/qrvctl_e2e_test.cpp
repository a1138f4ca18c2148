// Runs the real qrvctl on a handset, as a person would from a terminal.
#include <gtest/gtest.h>

#include <string>

#include "handset/orblib/phone_settings.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

TEST(Qrvctl, ConnectsReportsAndDisconnects) {
  testsupport::TempHandset handset;  // model code 15
  handset::PhoneSettings phone;
  phone.wipi_min = "01612345678";
  phone.wipi_signal = "0,-80,3";
  phone.wipi_time = "0,20261213120000";
  std::string error;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;

  // At a hundredth of real time the disconnect's wait for the phone software is 20 ms.
  testsupport::CommandOutcome run =
      testsupport::RunCommand({QRVCTL_PATH, "--handset", handset.root(), "status", "connect",
                               "status", "header", "stats", "disconnect", "status"},
                              "HANDSET_QUIET=1 HANDSET_TIME_SCALE=0.01");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string expected_in_order[] = {
      "state 0 CS_IDLE, offline\n",
      "connect: 0 QRV_OK\n",
      "event 15 QRV_EVT_DIALING 0\n",
      "event 100 QRV_EVT_STATUS 0x10 (connected)\n",
      "event 6 QRV_EVT_CONNECTED 0\n",
      "state 4 CS_CONNECTED, online\n",
      "header: 0 QRV_OK",
      "stats: 0 QRV_OK ",
      "disconnect: 0 QRV_OK\n",
      "event 11 QRV_EVT_DISCONNECTED 0\n",
      "state 4 CS_CONNECTED, offline\n",
  };
  size_t at = 0;
  for (const std::string& line : expected_in_order) {
    size_t found = run.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << at << " in:\n"
                                        << run.output;
    at = found + line.size();
  }

  // A failure ends connect with exit code 1, and a bad command is a usage error.
  phone.wipi_fail = true;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;
  run = testsupport::RunCommand({QRVCTL_PATH, "--handset", handset.root(), "connect"},
                                "HANDSET_QUIET=1");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("event 12 QRV_EVT_CONNECT_FAILED -4\n"), std::string::npos)
      << run.output;
  run = testsupport::RunCommand({QRVCTL_PATH, "--handset", handset.root(), "dial"},
                                "HANDSET_QUIET=1");
  EXPECT_EQ(run.exit_code, 2) << run.output;
}

}  // namespace
