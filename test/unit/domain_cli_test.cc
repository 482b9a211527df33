// Domains that do not handle an error: the process ends as for any uncaught exception.
#include <gtest/gtest.h>

#include <regex>

#include "run_process.h"

namespace {

// The timer throws after d.run has returned, so the error reaches the domain through the timer's
// callback. The domain has no error listener, yet the exit handler still runs and is told code 1.
TEST(Domain, WithoutListenerTheProcessFails) {
  ProcessResult r = RunKesh(
      {"-e", "process.on('exit', function(c) { console.log('exit ' + c); });"
             "var d = require('domain').create();"
             "d.run(function() { setTimeout(function() { throw new Error('lost'); }, 1); });"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "exit 1\n");
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\nError: lost\n"))) << r.err;
}

TEST(Domain, AThrowingListenerWithoutOuterDomainFails) {
  ProcessResult r = RunKesh(
      {"-e", "var d = require('domain').create();"
             "d.on('error', function() { console.log('listener'); throw new Error('second'); });"
             "d.run(function() { setTimeout(function() { throw new Error('first'); }, 1); });"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "listener\n");
  // The report shows the error that set the listener off, not the one the listener threw.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\nError: first\n"))) << r.err;
}

}  // namespace
