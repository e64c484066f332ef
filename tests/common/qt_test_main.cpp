// Entry point of the window tests: Qt's offscreen platform with a configured
// screen, so the tests run headless and see the screen size they ask for.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) {
    std::string cfg = std::string("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json";
    setenv("QT_QPA_PLATFORM", cfg.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
