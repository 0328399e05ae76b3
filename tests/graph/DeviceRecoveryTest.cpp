// Following a sound device that fails while playing, on a virtual-time loop with a machine's
// device list standing in for the sound system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/graph/DeviceRecovery.h"

namespace korvane::test {
namespace {

// The devices present, which one is the default, and the one the stream is on.
struct FakeDevices {
    std::vector<std::string> present;
    std::string defaultDevice;
    std::string open;
    bool running = false;
    bool streamFailed = false;

    bool has(const std::string& name) const {
        return std::find(present.begin(), present.end(), name) != present.end();
    }
    bool healthy() const { return !streamFailed && has(open); }
    bool reopen() {
        open.clear();
        streamFailed = false;
        if (!has(defaultDevice)) return false;
        open = defaultDevice;
        return true;
    }
};

// The back end's owner as the engine is: stops when told the device is lost, starts again when
// told it is back.
struct Owner {
    VirtualTimeRunLoop loop;
    FakeDevices devices;
    std::vector<bool> told;
    DeviceRecovery recovery{loop, DeviceRecovery::Probes{
                                      .running = [this] { return devices.running; },
                                      .healthy = [this] { return devices.healthy(); },
                                      .reopen = [this] { return devices.reopen(); },
                                  }};

    Owner() {
        loop.adoptCurrentThread();
        devices.present = {"Built-in", "USB"};
        devices.defaultDevice = "USB";
        devices.open = "USB";
        devices.running = true;
        recovery.setHandler([this](bool present) {
            told.push_back(present);
            devices.running = present;
        });
    }
};

TEST(DeviceRecovery, AnUnpluggedDeviceIsLostUntilTheDefaultMovesThenPlaysOnTheNewOne) {
    Owner owner;
    owner.loop.advance(3.0);
    EXPECT_TRUE(owner.told.empty()) << "a healthy device is left alone";

    // Unplugged: the stream ends; the sound system has not yet moved its default.
    owner.devices.present = {"Built-in"};
    owner.loop.advance(DeviceRecovery::kIntervalSeconds);
    EXPECT_EQ(owner.told, std::vector<bool>{false});
    EXPECT_TRUE(owner.recovery.isLost());
    owner.loop.advance(3.0);
    EXPECT_EQ(owner.told, std::vector<bool>{false}) << "no default device yet";

    owner.devices.defaultDevice = "Built-in";
    owner.loop.advance(DeviceRecovery::kIntervalSeconds);
    EXPECT_EQ(owner.told, (std::vector<bool>{false, true}));
    EXPECT_EQ(owner.devices.open, "Built-in");
    EXPECT_FALSE(owner.recovery.isLost());
    owner.loop.advance(3.0);
    EXPECT_EQ(owner.told.size(), 2u);
}

TEST(DeviceRecovery, AFailedStreamReopensTheSameDefaultOnlyOnceTheOwnerHasStopped) {
    Owner owner;
    // The owner does not stop at once: nothing is reopened under a running stream.
    owner.recovery.setHandler([&owner](bool present) { owner.told.push_back(present); });
    owner.devices.streamFailed = true;
    owner.loop.advance(DeviceRecovery::kIntervalSeconds);
    ASSERT_EQ(owner.told, std::vector<bool>{false});
    owner.loop.advance(2.0);
    EXPECT_EQ(owner.devices.open, "USB");
    EXPECT_TRUE(owner.devices.streamFailed) << "reopened while running";
    owner.devices.running = false;
    owner.loop.advance(DeviceRecovery::kIntervalSeconds);
    EXPECT_EQ(owner.told, (std::vector<bool>{false, true}));
    EXPECT_FALSE(owner.devices.streamFailed);
}

TEST(DeviceRecovery, AStoppedBackEndIsNotWatched) {
    Owner owner;
    owner.devices.running = false;
    owner.devices.present.clear();
    owner.loop.advance(3.0);
    EXPECT_TRUE(owner.told.empty());
    EXPECT_FALSE(owner.recovery.isLost());
}

}  // namespace
}  // namespace korvane::test
