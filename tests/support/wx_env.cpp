// Worker threads are wxThreads: the toolkit's base library must be set up.
#include <gtest/gtest.h>
#include <wx/init.h>

namespace {
class wx_environment : public ::testing::Environment {
 public:
  void SetUp() override { init_ = new wxInitializer(); }
  void TearDown() override { delete init_; }

 private:
  wxInitializer* init_ = nullptr;
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new wx_environment);
}  // namespace
