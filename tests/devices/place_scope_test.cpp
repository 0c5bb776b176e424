/*
 * Nests two place scopes and checks that a failure carries the inner place, 7, and that leaving
 * each scope brings back the one before, 3 and then 0.
 */
#include <gtest/gtest.h>

#include "devices/devices.h"

namespace qv {
namespace {

TEST(PlaceScope, NamesThePlaceAndRestoresTheOuterOne) {
  Devices dev;
  {
    PlaceScope outer(dev, 3);
    {
      PlaceScope inner(dev, 7);
      try {
        raise_failure(dev, fail::kFileNotFound);
        FAIL() << "raise_failure returned";
      } catch (const DeviceError& e) {
        EXPECT_EQ(e.number, 53);
        EXPECT_EQ(e.place, 7);
      }
    }
    EXPECT_EQ(dev.place, 3);
  }
  EXPECT_EQ(dev.place, 0);
}

}  // namespace
}  // namespace qv
