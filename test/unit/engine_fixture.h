// A test fixture with an engine, a global and an Environment of its own, for native pieces
// that need a context (buffers, string encodings).
#ifndef KESH_TEST_ENGINE_FIXTURE_H_
#define KESH_TEST_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>
#include <uv.h>

#include <memory>

#include "core/engine.h"
#include "core/env.h"

namespace kesh {

class EngineFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Engine::InitializeProcess(EngineOptions(), "unit tests")); }
  static void TearDownTestSuite() { Engine::ShutdownProcess(); }

  void SetUp() override {
    engine_ = std::make_unique<Engine>(EngineOptions(), uv_default_loop(), EngineImages());
    ASSERT_TRUE(engine_->ok());
    global_.emplace(cx(), engine_->NewGlobal());
    ASSERT_TRUE(*global_);
    realm_.emplace(cx(), *global_);
    env_ = std::make_unique<Environment>(cx(), *global_);
  }

  void TearDown() override {
    env_->CleanupHandles();
    env_.reset();
    realm_.reset();
    global_.reset();
    engine_.reset();
  }

  JSContext* cx() { return engine_->cx(); }

  std::unique_ptr<Engine> engine_;
  mozilla::Maybe<JS::PersistentRooted<JSObject*>> global_;
  mozilla::Maybe<JSAutoRealm> realm_;
  std::unique_ptr<Environment> env_;
};

}  // namespace kesh

#endif  // KESH_TEST_ENGINE_FIXTURE_H_
