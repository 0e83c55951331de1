#include "printer/spooler_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "printer/printer_destination.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

// A stand-in `lp`, first on PATH for the test, that records each job: its arguments, one a line,
// in args.N and its input in job.N, N counting the jobs from 1. It talks on its stdout and
// stderr as the real one does, and ends with the given status.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    InstallLp(0);
    ::setenv("PATH", (dir_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  void InstallLp(int exit_status) {
    const std::string script = dir_ / "lp";
    WriteFileText(script,
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "n=1\n"
                  "while [ -e \"$dir/args.$n\" ]; do n=$((n + 1)); done\n"
                  "printf '%s\\n' \"$@\" > \"$dir/args.$n\"\n"
                  "cat > \"$dir/job.$n\"\n"
                  "echo \"request id is Q-$n (0 file(s))\"\n"
                  "echo \"lp: talking on stderr\" >&2\n"
                  "exit " +
                      std::to_string(exit_status) + "\n");
    ::chmod(script.c_str(), 0755);
  }

  std::string Arguments(int job) const { return FileText(dir_ / ("args." + std::to_string(job))); }
  std::string Job(int job) const { return FileText(dir_ / ("job." + std::to_string(job))); }
  bool Spawned(int job) const {
    return std::filesystem::exists(dir_ / ("args." + std::to_string(job)));
  }

  TempFolder dir_;
  std::string saved_path_;
};

TEST_F(SpoolerTest, EachRunIsOneRawJobForTheQueue) {
  auto device = PrinterDestination("lp:Office_2.raw-q")->Open();
  EXPECT_FALSE(Spawned(1));  // nothing is started before the first byte
  const std::string first("Line 1\r\n\0\x1a\xdb\r\n", 12);
  device->Write(first.substr(0, 8));
  device->Write(first.substr(8));
  device->EndRun();
  device->EndRun();  // a run with nothing printed is no job
  device->Write("Line 2\r\n");
  device->EndRun();

  EXPECT_EQ(Arguments(1), "-d\nOffice_2.raw-q\n-o\nraw\n");
  EXPECT_TRUE(Job(1) == first) << test_support::FileText(dir_ / "job.1");
  EXPECT_EQ(Arguments(2), "-d\nOffice_2.raw-q\n-o\nraw\n");
  EXPECT_EQ(Job(2), "Line 2\r\n");
  EXPECT_FALSE(Spawned(3));
}

TEST_F(SpoolerTest, NoQueueNameUsesTheDefaultQueue) {
  auto device = PrinterDestination("lp:")->Open();
  device->Write("x\r\n");
  device->EndRun();
  EXPECT_EQ(Arguments(1), "-o\nraw\n");
  EXPECT_EQ(Job(1), "x\r\n");
}

TEST_F(SpoolerTest, DestroyingTheDeviceEndsTheOpenJob) {
  PrinterDestination("lp:q")->Open()->Write("last\r\n");
  EXPECT_EQ(Job(1), "last\r\n");
}

TEST_F(SpoolerTest, WhatLpSaysStaysOffTheScreen) {
  TempFolder out;
  const std::string captured = out / "captured";
  UniqueFd capture(::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  ASSERT_TRUE(capture.valid());
  UniqueFd saved_out(::dup(STDOUT_FILENO));
  UniqueFd saved_err(::dup(STDERR_FILENO));
  ::dup2(capture.get(), STDOUT_FILENO);
  ::dup2(capture.get(), STDERR_FILENO);
  {
    auto device = PrinterDestination("lp:q")->Open();
    device->Write("x\r\n");
    device->EndRun();
  }
  ::dup2(saved_out.get(), STDOUT_FILENO);
  ::dup2(saved_err.get(), STDERR_FILENO);
  ASSERT_TRUE(Spawned(1));
  EXPECT_EQ(FileText(captured), "");
}

TEST_F(SpoolerTest, BadQueueNamesStartNothing) {
  for (const char* setting :
       {"lp:a b", "lp:x;rm", "lp:../q", "lp:q/x", "lp:$(id)", "lp:name\n", "lp:\xc3\xa9"}) {
    EXPECT_EQ(FailureOf([&] { PrinterDestination(setting)->Open(); }), "Device unavailable")
        << setting;
  }
  const std::string too_long = "lp:" + std::string(128, 'q');
  EXPECT_EQ(FailureOf([&] { PrinterDestination(too_long)->Open(); }), "Device unavailable");
  EXPECT_FALSE(Spawned(1));
}

TEST(IsQueueNameTest, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"Office", true},
      {"raw-1_a.b", true},
      {std::string(127, 'q'), true},
      {"", false},
      {"a b", false},
      {"x;rm", false},
      {"../q", false},
      {std::string(128, 'q'), false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsQueueName(c.name), c.valid) << c.name;
}

TEST_F(SpoolerTest, LpRefusingTheJobIsUnavailable) {
  InstallLp(1);
  auto device = PrinterDestination("lp:q")->Open();
  device->Write("x\r\n");
  EXPECT_EQ(FailureOf([&] { device->EndRun(); }), "Device unavailable");
  EXPECT_TRUE(Spawned(1));
}

TEST_F(SpoolerTest, NoLpIsUnavailable) {
  TempFolder empty;
  ::setenv("PATH", empty.path().c_str(), 1);
  auto device = PrinterDestination("lp:q")->Open();
  EXPECT_EQ(FailureOf([&] { device->Write("x\r\n"); }), "Device unavailable");
}

TEST_F(SpoolerTest, LpEndingBeforeItReadsIsUnavailable) {
  const std::string script = dir_ / "lp";
  WriteFileText(script, "#!/bin/sh\nexec 0<&-\nexit 1\n");
  ::chmod(script.c_str(), 0755);
  auto device = PrinterDestination("lp:q")->Open();
  std::string lines;
  while (lines.size() < 1'000'000) lines += "A line that lp never reads\r\n";
  EXPECT_EQ(FailureOf([&] {
              device->Write(lines);
              device->EndRun();
            }),
            "Device unavailable");
}

}  // namespace
}  // namespace rollbook
